// The expression host of the running engine, over the work-area table.
#pragma once

#include "engine/expression.h"

namespace cf {

class WorkAreaExpressionHost final : public ExpressionHost {
public:
    bool isFieldName(std::string_view name) override;
    Status readField(std::string_view alias, std::string_view name, Value* out) override;
    Status evaluateInArea(const Value& operand, const std::function<Status(Value*)>& fn,
                          Value* out) override;
    bool deleted() override;
    Value recNo() override;
};

WorkAreaExpressionHost& workAreaExpressionHost();

}  // namespace cf
