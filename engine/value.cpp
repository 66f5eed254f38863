/*
 * Builds, converts and compares the tagged value that the engine passes around. Each factory
 * starts from a Nil value and sets the type and the members that go with it, leaving the others at
 * their defaults. The conversions check the type first and answer 0 for anything that is not a
 * number.
 */
#include "engine/value.h"

#include <cmath>

namespace cf {

Value Value::logical(bool b) {
    Value v;
    v.type_ = ValueType::Logical;
    v.logical_ = b;
    return v;
}

Value Value::integer(int64_t n, uint16_t width) {
    Value v;
    v.type_ = ValueType::Number;
    v.isInteger_ = true;
    v.integer_ = n;
    v.double_ = static_cast<double>(n);
    v.width_ = width;
    return v;
}

Value Value::number(double d, uint16_t width, uint16_t decimals) {
    Value v;
    v.type_ = ValueType::Number;
    v.double_ = d;
    v.width_ = width;
    v.decimals_ = decimals;
    return v;
}

Value Value::date(int32_t julianDay) {
    Value v;
    v.type_ = ValueType::Date;
    // The day number shares integer_ with whole numbers, but isInteger_ stays false and asInteger
    // answers 0 for a date.
    v.integer_ = julianDay;
    return v;
}

Value Value::string(std::string_view bytes) {
    Value v;
    v.type_ = ValueType::String;
    v.bytes_.assign(bytes.data(), bytes.size());
    return v;
}

Value Value::memo(std::string_view bytes) {
    Value v = string(bytes);
    v.type_ = ValueType::Memo;
    return v;
}

Value Value::string(size_t count, char fill) {
    Value v;
    v.type_ = ValueType::String;
    v.bytes_.assign(count, fill);
    return v;
}

void Value::setString(std::string_view bytes) {
    // Any other type, memo included, is reset first so that no old width, array or evaluator stays
    // behind; a character value keeps its width and its buffer.
    if (type_ != ValueType::String) *this = Value();
    type_ = ValueType::String;
    bytes_.assign(bytes);
}

std::span<char> Value::bytesToFill() {
    if (!isString()) return {};
    return {bytes_.data(), bytes_.size()};
}

Value Value::memo(size_t count, char fill) {
    Value v = string(count, fill);
    v.type_ = ValueType::Memo;
    return v;
}

Value Value::array(Array items) {
    Value v;
    v.type_ = ValueType::Array;
    v.array_ = std::make_shared<Array>(std::move(items));
    return v;
}

Value Value::evaluator(std::shared_ptr<Evaluator> e) {
    Value v;
    v.type_ = ValueType::Evaluator;
    v.evaluator_ = std::move(e);
    return v;
}

int64_t Value::asInteger() const {
    if (type_ != ValueType::Number) return 0;
    if (isInteger_) return integer_;
    // NaN and the infinities have no integer counterpart and become 0.
    if (!std::isfinite(double_)) return 0;
    // Out-of-range doubles saturate instead of overflowing the conversion.
    if (double_ >= 9.2e18) return INT64_MAX;
    // The limit lies just inside the 64-bit range, about 9.223e18, so the cast below is always
    // defined.
    if (double_ <= -9.2e18) return INT64_MIN;
    // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int64_t>(double_);
}

double Value::asDouble() const {
    if (type_ != ValueType::Number) return 0.0;
    return isInteger_ ? static_cast<double>(integer_) : double_;
}

const std::string& Value::asString() const {
    return bytes_;
}

void Value::setWidth(uint16_t width, uint16_t decimals) {
    width_ = width;
    decimals_ = decimals;
}

bool Value::operator==(const Value& other) const {
    // A memo and a character value with the same bytes are therefore unequal. Width and decimals
    // play no part in the comparison.
    if (type_ != other.type_) return false;
    switch (type_) {
        case ValueType::Nil:
            return true;
        case ValueType::Logical:
            return logical_ == other.logical_;
        case ValueType::Number:
            // Two integers are compared exactly; as doubles, 9007199254740992 and 9007199254740993
            // would come out equal.
            if (isInteger_ && other.isInteger_) return integer_ == other.integer_;
            return asDouble() == other.asDouble();
        case ValueType::Date:
            return integer_ == other.integer_;
        case ValueType::String:
        case ValueType::Memo:
            return bytes_ == other.bytes_;
        case ValueType::Array:
            // Compares the pointers: two separate lists with equal items are unequal.
            return array_ == other.array_;
        case ValueType::Evaluator:
            return evaluator_ == other.evaluator_;
    }
    return false;
}

}  // namespace cf
