#include "cli/RelationOption.h"

#include "cli/CliValidators.h"

namespace varnexa {

void f_add_relation_options(CLI::App& command, RelationOption& option)
{
    command
        .add_option("--relation", option.relation,
                    "line: the program's own relation (a bundle on or below a budget line; GARP a cycle of strict "
                    "steps; the default for the five-column form); expenditure: the published one (p_j.x_i <= e "
                    "p_j.x_j, strictly when <; GARP a cycle of weak steps with one strict step; violations counted "
                    "as revpref counts them; E is then the CCEI), the only one of prices and quantities")
        ->transform(f_choice<RelationKind>({{"line", RelationKind::Line}, {"expenditure", RelationKind::Expenditure}}))
        ->option_text("line|expenditure");
    command
        .add_option("--efficiency", option.dEfficiency,
                    "Afriat's efficiency e of the expenditure relation, 0 < e <= 1 (default 1)")
        ->check(CLI::Validator(
            [](std::string& s) -> std::string {
                const auto d = f_read_finite(s);
                return d && *d > 0.0 && *d <= 1.0 ? std::string() : "must be a number above 0 and at most 1";
            },
            "NUMBER"))
        ->option_text("E=1");
}

void f_take_given(const CLI::App& command, RelationOption& option)
{
    option.bRelationGiven = command.count("--relation") > 0;
    option.bEfficiencyGiven = command.count("--efficiency") > 0;
}

std::string f_relation_problem(const RelationOption& option, bool bGoods)
{
    if (bGoods && option.bRelationGiven && option.relation == RelationKind::Line) {
        return "--relation line: prices and quantities have no budget line; they are tested under the expenditure "
               "relation only";
    }
    if (option.bEfficiencyGiven && option.f_for(bGoods) != RelationKind::Expenditure) {
        return "--efficiency: needs --relation expenditure (the budget-line relation has no efficiency)";
    }
    return {};
}

} // namespace varnexa
