// The parts of a zip package and a SAX pass over XML, shared by the .xlsx and .ods readers.
// Internal to workbook/; only the readers' library links liborcus.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace varnexa::reader {

// The parts of a zip package by name, through orcus's zip archive.
class ZipPackage
{
public:
    explicit ZipPackage(const std::string& sPath);
    ~ZipPackage();
    bool f_has(const std::string& sName) const;
    // The part's bytes; throws WorkbookError when the package lacks it.
    std::string f_part(const std::string& sName) const;

private:
    struct Impl;
    std::unique_ptr<Impl> pImpl;
};

using XmlAttributes = std::map<std::string, std::string>; // by local name

// A SAX pass's calls: fnStart(local name, attributes) at each start tag, fnText(local name of the
// innermost open element, text), fnEnd(local name). Entities come decoded.
struct XmlEvents
{
    std::function<void(std::string_view, const XmlAttributes&)> fnStart;
    std::function<void(std::string_view, std::string_view)> fnText;
    std::function<void(std::string_view)> fnEnd;
};

// Runs the pass; orcus's parse errors come out as its exceptions.
void f_parse_xml(const std::string& sXml, const XmlEvents& events);

std::string f_attr(const XmlAttributes& m, const std::string& sKey);

} // namespace varnexa::reader
