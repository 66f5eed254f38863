// The value that crosses every interface between the catalogue and the table engine.
//
// Character strings and memos are counted byte strings in Windows-1252, exactly as the table
// files store them; any byte, 0x00 and 0x1A included, may occur. Arrays are shared by
// reference, as lists are in the expression language. A date is a day number (the Julian day,
// 0 for the empty date).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace cf {

class Value;
class Evaluator;
using Array = std::vector<Value>;

enum class ValueType : uint8_t { Nil, Logical, Number, Date, String, Memo, Array, Evaluator };

// An object that computes a value; key, condition and filter expressions become evaluators.
// It is run with the work area that it is meant for selected as the current one.
class Evaluator {
public:
    virtual ~Evaluator() = default;
    // Fills result and answers kSuccess, or answers a failure status.
    virtual Status evaluate(Value* result) = 0;
    // The text that the evaluator was compiled from, empty when it has none.
    virtual std::string text() const { return {}; }
};

class Value {
public:
    Value() = default;

    static Value logical(bool b);
    // An integer; width 0 means "no display width", which reads as the default width.
    static Value integer(int64_t n, uint16_t width = 0);
    static Value number(double d, uint16_t width = 0, uint16_t decimals = 0);
    static Value date(int32_t julianDay);
    static Value string(std::string_view bytes);
    static Value memo(std::string_view bytes);
    // A character value, or a memo value, of count copies of one byte.
    static Value string(size_t count, char fill);
    static Value memo(size_t count, char fill);
    // Makes this a character value of the bytes, reusing the storage it already has (a field
    // read fills the blank value prepared for it).
    void setString(std::string_view bytes);
    // The bytes of a character or memo value, for a driver to fill in place: the value keeps
    // the length it was prepared with (a memo read goes straight into the value prepared for
    // it). Empty for values of other types.
    std::span<char> bytesToFill();
    static Value array(Array items = {});
    static Value evaluator(std::shared_ptr<Evaluator> e);

    ValueType type() const { return type_; }
    bool isNil() const { return type_ == ValueType::Nil; }
    bool isLogical() const { return type_ == ValueType::Logical; }
    bool isNumber() const { return type_ == ValueType::Number; }
    bool isDate() const { return type_ == ValueType::Date; }
    // Character values: memo values are character values kept in the memo file.
    bool isString() const { return type_ == ValueType::String || type_ == ValueType::Memo; }
    bool isMemo() const { return type_ == ValueType::Memo; }
    bool isArray() const { return type_ == ValueType::Array; }
    bool isEvaluator() const { return type_ == ValueType::Evaluator; }

    bool asLogical() const { return logical_; }
    bool isInteger() const { return isInteger_; }
    int64_t asInteger() const;
    double asDouble() const;
    uint16_t width() const { return width_; }
    uint16_t decimals() const { return decimals_; }
    int32_t asDate() const { return static_cast<int32_t>(integer_); }
    const std::string& asString() const;
    // The shared list of an array value; null for other types.
    const std::shared_ptr<Array>& asArray() const { return array_; }
    const std::shared_ptr<Evaluator>& asEvaluator() const { return evaluator_; }

    void setWidth(uint16_t width, uint16_t decimals);

    // Same type and same content (arrays and evaluators: the same object).
    bool operator==(const Value& other) const;

private:
    ValueType type_ = ValueType::Nil;
    bool logical_ = false;
    bool isInteger_ = false;
    uint16_t width_ = 0;
    uint16_t decimals_ = 0;
    int64_t integer_ = 0;
    double double_ = 0.0;
    std::string bytes_;
    std::shared_ptr<Array> array_;
    std::shared_ptr<Evaluator> evaluator_;
};

// An evaluator built from a function, for engine code and tests that need one.
template <class F>
class FunctionEvaluator final : public Evaluator {
public:
    explicit FunctionEvaluator(F f, std::string text = {})
        : f_(std::move(f)), text_(std::move(text)) {}
    Status evaluate(Value* result) override {
        *result = f_();
        return kSuccess;
    }
    std::string text() const override { return text_; }

private:
    F f_;
    std::string text_;
};

template <class F>
Value makeEvaluator(F f, std::string text = {}) {
    return Value::evaluator(std::make_shared<FunctionEvaluator<F>>(std::move(f), std::move(text)));
}

}  // namespace cf
