#include "core/ResultsFile.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

TEST(ResultsText, HeaderRowsAndQuoting)
{
    EXPECT_EQ(f_results_text({}), "User ID,E,E+V,Estimated V,Violations,Data size\r\n");
    EXPECT_EQ(f_results_text({{"17", "0.93", "0.95", "<=2", "4", "12"},
                              {"a,b", "1", "1", "<=0", "0", "3"},
                              {"say \"hi\"", "1", "1", "<=0", "0", "1"}}),
              "User ID,E,E+V,Estimated V,Violations,Data size\r\n"
              "17,0.93,0.95,<=2,4,12\r\n"
              "\"a,b\",1,1,<=0,0,3\r\n"
              "\"say \"\"hi\"\"\",1,1,<=0,0,1\r\n");
}

TEST(ResultsText, SourcesLeadTheirRows)
{
    // Results by source as the command-line tool writes them: the header, then each source's
    // lines led by its name.
    using Sources = std::vector<std::pair<std::string, std::vector<ResultRow>>>;
    auto f_results_text_by_source = [](const Sources& vSources) {
        std::string s = f_results_header(true);
        for (const auto& [sSource, vRows] : vSources) {
            for (const ResultRow& row : vRows) {
                f_append_results_line(s, row, f_results_source_lead(sSource));
            }
        }
        return s;
    };
    EXPECT_EQ(f_results_text_by_source({}), "Source,User ID,E,E+V,Estimated V,Violations,Data size\r\n");
    EXPECT_EQ(
        f_results_text_by_source({{"a.txt", {{"1", "1", "1", "<=0", "0", "1"}, {"2", "0.5", "1", "<=1", "2", "2"}}},
                                  {"b,c.txt", {{"1", "1", "-1", "<=0", "0", "3"}}},
                                  {"empty.txt", {}}}),
        "Source,User ID,E,E+V,Estimated V,Violations,Data size\r\n"
        "a.txt,1,1,1,<=0,0,1\r\n"
        "a.txt,2,0.5,1,<=1,2,2\r\n"
        "\"b,c.txt\",1,1,-1,<=0,0,3\r\n");
}

} // namespace
} // namespace varnexa
