#include "workbook/XmlEvents.h"

#include "workbook/WorkbookImport.h"

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <vector>

namespace varnexa::reader {

struct ZipPackage::Impl
{
    explicit Impl(const std::string& sPath)
        : stream(sPath.c_str())
        , archive(&stream)
    {
        archive.load();
    }
    orcus::zip_archive_stream_fd stream;
    orcus::zip_archive archive;
};

ZipPackage::ZipPackage(const std::string& sPath)
    : pImpl(std::make_unique<Impl>(sPath))
{
}

ZipPackage::~ZipPackage() = default;

bool ZipPackage::f_has(const std::string& sName) const
{
    for (size_t k = 0; k < pImpl->archive.get_file_entry_count(); ++k) {
        if (pImpl->archive.get_file_entry_name(k) == sName) {
            return true;
        }
    }
    return false;
}

std::string ZipPackage::f_part(const std::string& sName) const
{
    std::vector<unsigned char> buf;
    if (!f_has(sName) || !pImpl->archive.read_file_entry(sName, buf)) {
        throw WorkbookError("the workbook lacks its part " + sName);
    }
    // orcus ends the bytes with a NUL of its own. Any other NUL is no XML, and orcus's parser,
    // which reads some names up to a NUL, can run past the end of the part on one.
    if (!buf.empty() && buf.back() == 0) {
        buf.pop_back();
    }
    if (std::find(buf.begin(), buf.end(), 0) != buf.end()) {
        throw WorkbookError("the file is damaged (a part of it holds a NUL byte)");
    }
    return {buf.begin(), buf.end()};
}

void f_parse_xml(const std::string& sXml, const XmlEvents& events)
{
    class Handler : public orcus::sax_handler
    {
    public:
        explicit Handler(const XmlEvents& e)
            : events(e)
        {
        }
        void attribute(const orcus::sax::parser_attribute& attr)
        {
            mapAttributes[std::string(attr.name)] = std::string(attr.value);
        }
        void start_element(const orcus::sax::parser_element& elem)
        {
            if (events.fnStart) {
                events.fnStart(elem.name, mapAttributes);
            }
            mapAttributes.clear();
            vOpen.emplace_back(elem.name);
        }
        void end_element(const orcus::sax::parser_element& elem)
        {
            if (events.fnEnd) {
                events.fnEnd(elem.name);
            }
            if (!vOpen.empty()) {
                vOpen.pop_back();
            }
        }
        bool f_all_closed() const { return vOpen.empty(); }
        void characters(std::string_view val, bool)
        {
            if (events.fnText && !vOpen.empty()) {
                events.fnText(vOpen.back(), val);
            }
        }

    private:
        const XmlEvents& events;
        XmlAttributes mapAttributes;
        std::vector<std::string> vOpen;
    } handler(events);
    // A well-formed document ends in '>' (its root's end tag, a comment or an instruction);
    // orcus's parser runs past the end of one cut inside a tag and aborts.
    const size_t iLast = sXml.find_last_not_of(" \t\r\n");
    if (iLast == std::string::npos || sXml[iLast] != '>') {
        throw WorkbookError("the file is damaged (a part of it ends early)");
    }
    // orcus's parser also runs past the end on a reference ('&') inside a processing instruction
    // such as the XML declaration, where the language allows none.
    for (size_t at = sXml.find("<?"); at != std::string::npos; at = sXml.find("<?", at + 2)) {
        const size_t end = sXml.find("?>", at + 2);
        if (end == std::string::npos || sXml.find_first_of("&<", at + 2) < end) {
            throw WorkbookError("the file is damaged (a processing instruction is malformed)");
        }
    }
    orcus::sax_parser<Handler> parser(sXml.data(), sXml.size(), handler);
    parser.parse();
    // A part cut short (a declared size below the real one is inflated only that far) is damaged,
    // not an empty sheet.
    if (!handler.f_all_closed()) {
        throw WorkbookError("the file is damaged (a part of it ends early)");
    }
}

std::string f_attr(const XmlAttributes& m, const std::string& sKey)
{
    auto it = m.find(sKey);
    return it == m.end() ? std::string() : it->second;
}

} // namespace varnexa::reader
