// Loading the general form (prices and quantities of K goods) for the inputs of every front end.
#pragma once

#include "core/UserTable.h"
#include "load/InputLoading.h"

#include <string>
#include <string_view>

namespace varnexa {

// Whether an input whose text begins with sHead is read in the general form: --goods K was given
// (iGoods above 0) or its first line is a header of prices and quantities.
bool f_reads_goods(std::string_view sHead, size_t iGoods);

// Scans a general-form text into the table on up to iJobs threads (0: every core); a refused row
// is an error "NAME:LINE: message" (the rows before it stay in the table), and line 1 skipped as a
// header under --goods a note.
void f_load_goods_text(const std::string& sName, std::string_view sText, size_t iGoods, UserTable& table,
                       LoadOutcome& load, unsigned iJobs);

// Why two tables cannot be pooled into one: of different forms, or of different numbers of goods.
// Empty when they can.
std::string f_pooling_refusal(const UserTable& a, const UserTable& b);

} // namespace varnexa
