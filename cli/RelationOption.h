// --relation line|expenditure and --efficiency e, declared once for every command that tests
// choices, with their rules.
#pragma once

#include "analyzer/RelationKind.h"

#include <CLI/CLI.hpp>

#include <string>

namespace varnexa {

struct RelationOption
{
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0;
    bool bRelationGiven = false; // --relation was given (either value): the tidy table and the shard line name it
    bool bEfficiencyGiven = false;

    // The relation a table is tested on: the expenditure relation for the general form, which has
    // no budget line, whatever was given.
    RelationKind f_for(bool bGoods) const { return bGoods ? RelationKind::Expenditure : relation; }
};

// Adds both options to the command.
void f_add_relation_options(CLI::App& command, RelationOption& option);

// Notes which of the two the command line gave, once it is parsed.
void f_take_given(const CLI::App& command, RelationOption& option);

// The refusal of the options given, or empty: --efficiency needs the expenditure relation, and
// data of the general form (bGoods) cannot take --relation line.
std::string f_relation_problem(const RelationOption& option, bool bGoods);

} // namespace varnexa
