#include "core/ProgramPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace varnexa {
namespace {

// A file the build made is used only by a program that runs from that build tree.
TEST(ProgramPlace, BuiltCompanionOnlyFromItsOwnBuildTree)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnexa-place-" + std::to_string(::getpid())) / "build";
    std::filesystem::create_directories(dir / "core");
    const std::string sBuilt = (dir / "core" / "libcompanion.so").string();
    std::ofstream(sBuilt) << "x";
    const std::string sDir = dir.string();
    struct Case
    {
        const char* name;
        std::filesystem::path self;
        std::string sExpected;
    } const cases[] = {
        {"inside", dir / "cli" / "varnexa-cli", sBuilt},
        {"inside, with dot-dots", dir / "cli" / ".." / "ui" / "varnexa", sBuilt},
        {"installed elsewhere", "/usr/bin/varnexa-cli", ""},
        {"a sibling whose name starts alike", dir.parent_path() / "build2" / "varnexa-cli", ""},
        {"leaving the tree by dot-dots", dir / ".." / "other" / "varnexa-cli", ""},
        {"unknown self", {}, ""},
        {"the build folder reached through a link", dir.parent_path() / "link" / "cli" / "varnexa-cli", sBuilt},
    };
    std::filesystem::create_directory_symlink(dir, dir.parent_path() / "link");
    for (const Case& c : cases) {
        EXPECT_EQ(f_built_companion(c.self, sDir, sBuilt), c.sExpected) << c.name;
    }
    EXPECT_EQ(f_built_companion(dir / "cli" / "varnexa-cli", (dir.parent_path() / "link").string(), sBuilt), sBuilt)
        << "the build folder named through a link";
    std::filesystem::remove(sBuilt);
    EXPECT_EQ(f_built_companion(dir / "cli" / "varnexa-cli", sDir, sBuilt), "") << "a companion not built";
    std::filesystem::remove_all(dir.parent_path());
}

// A library loaded into another program finds its companions in its package's folder only.
TEST(ProgramPlace, CompanionFolderOfAnEmbeddedLibrary)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnexa-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "bin");
    const std::string sHere = (dir / "bin" / "companion").string();
    std::ofstream(sHere) << "x";
    const std::string sBuilt = (dir / "built").string();
    std::ofstream(sBuilt) << "x";
    struct Case
    {
        const char* name;
        std::filesystem::path folder;
        std::string sExpected;
    } const cases[] = {
        {"in the folder", dir / "bin", sHere},
        {"the folder with dot-dots", dir / "bin" / ".." / "bin", sHere},
        {"not in the folder: nothing else is tried", dir, ""},
    };
    for (const Case& c : cases) {
        f_set_companion_folder(c.folder);
        EXPECT_EQ(f_find_companion("companion", {"."}, dir.string(), sBuilt, R_OK), c.sExpected) << c.name;
    }
    f_set_companion_folder({});
    EXPECT_EQ(f_find_companion("companion", {"."}, dir.string(), sBuilt, R_OK), "") << "unset: beside the program";
    std::filesystem::remove_all(dir);
}

// The documentation site installed beside the program: site/ first, html/ else, none without one.
TEST(ProgramPlace, InstalledDocumentationSite)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnexa-docs-" + std::to_string(::getpid()));
    const std::filesystem::path self = dir / "bin" / "varnexa";
    std::filesystem::create_directories(dir / "bin");
    const std::string sIndex = (dir / "share/doc/varnexa/html/index.html").string();
    EXPECT_EQ(f_docs_index_place(self), sIndex);
    EXPECT_EQ(f_installed_docs_index(self), "");
    EXPECT_EQ(f_docs_index_place({}), "");
    EXPECT_EQ(f_installed_docs_index({}), "");
    // A folder of that name is no start page.
    std::filesystem::create_directories(sIndex);
    EXPECT_EQ(f_installed_docs_index(self), "");
    std::filesystem::remove(sIndex);
    std::ofstream(sIndex) << "<html></html>";
    EXPECT_EQ(f_installed_docs_index(self), sIndex);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace varnexa
