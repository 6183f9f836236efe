// Builds the "Vendor.Codes" file that ships with the program from the IEEE
// registry's oui.csv (Debian's ieee-data): one line per MA-L assignment, "six
// hex digits, a blank, the organisation name", sorted by prefix. Names are cut
// to the 40 bytes the reader keeps, at a UTF-8 character boundary.
//
// usage: make_vendor_codes OUI_CSV OUTPUT
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxNameBytes = 40;

// Reads one CSV record (fields may be quoted and hold commas, quotes or line
// breaks). Returns false at the end of the input.
bool ReadRecord(std::istream& in, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false, any = false;
    for (int c; (c = in.get()) != EOF;) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    field += static_cast<char>(in.get());
                } else {
                    quoted = false;
                }
            } else {
                field += static_cast<char>(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += static_cast<char>(c);
        }
    }
    if (!any) return false;
    fields.push_back(std::move(field));
    return true;
}

std::string CleanName(std::string name) {
    for (char& c : name) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notBlank));
    name.erase(std::find_if(name.rbegin(), name.rend(), notBlank).base(), name.end());
    if (name.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        // Step back over UTF-8 continuation bytes so no character is split.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
        while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    return name;
}

bool IsHexCode(const std::string& s) {
    return s.size() == 6 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_vendor_codes OUI_CSV OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_vendor_codes: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::map<std::string, std::string> vendors;
    std::vector<std::string> fields;
    while (ReadRecord(in, fields)) {
        if (fields.size() < 3 || fields[0] != "MA-L" || !IsHexCode(fields[1])) continue;
        std::string code = fields[1];
        std::transform(code.begin(), code.end(), code.begin(), ::toupper);
        std::string name = CleanName(fields[2]);
        if (!name.empty()) vendors.emplace(code, std::move(name));
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const auto& [code, name] : vendors) out << code << ' ' << name << '\n';
        if (!out) {
            std::cerr << "make_vendor_codes: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "make_vendor_codes: cannot replace " << argv[2] << "\n";
        return 1;
    }
    return vendors.empty() ? 1 : 0;
}
