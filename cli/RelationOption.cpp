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
                return d && f_efficiency_fits(*d) ? std::string() : "must be a number above 0 and at most 1";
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
    const RelationRefusal refusal = f_relation_refusal(
        option.bRelationGiven ? std::optional(option.relation) : std::nullopt, option.bEfficiencyGiven, bGoods);
    if (refusal.sOption.empty()) {
        return {};
    }
    std::string s = "--" + std::string(refusal.sOption);
    if (refusal.sOption == "relation") {
        s += " " + std::string(f_relation_name(option.relation));
    }
    return s + ": " + std::string(refusal.sWhy);
}

} // namespace varnexa
