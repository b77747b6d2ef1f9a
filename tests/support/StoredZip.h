// Zip archives of stored (uncompressed) parts, for workbook fixtures that a test makes itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace varnexa::testing {

// The bytes of a zip archive holding the parts (name, content) in order, each stored.
std::string f_stored_zip(const std::vector<std::pair<std::string, std::string>>& vParts);

// An .ods's bytes whose one sheet holds the XML rows sRows (table:table-row elements).
std::string f_ods_bytes(const std::string& sRows);

} // namespace varnexa::testing
