#include "app/dropped_file.h"

#include <array>
#include <cstring>
#include <string>

#include "cassette/block_image.h"
#include "common/file_util.h"

namespace trivo {

namespace {

struct ExtensionKind {
    const char* extension;
    DroppedKind kind;
};

constexpr std::array<ExtensionKind, 15> extension_kinds = {{
    {".wav", DroppedKind::cassette},
    {".cas", DroppedKind::cassette},
    {".c10", DroppedKind::cassette},
    {".k7", DroppedKind::cassette},
    {".cpf", DroppedKind::cassette_cpf},
    {".s19", DroppedKind::s19_program},
    {".s28", DroppedKind::s19_program},
    {".s37", DroppedKind::s19_program},
    {".srec", DroppedKind::s19_program},
    {".mot", DroppedKind::s19_program},
    {".bin", DroppedKind::binary},
    {".obj", DroppedKind::binary},
    {".rom", DroppedKind::binary},
    {".txt", DroppedKind::script},
    {".scr", DroppedKind::script},
}};

// The keywords the script engine acts on; a line starting with one of them
// marks a script.
constexpr std::array<const char*, 12> script_keywords = {
    "QUICKTYPE ", "CLOAD ",    "WAIT ",    "KEYPRESS ", "RESET HARD", "RESET SOFT",
    "CHUCKLSTS",  "LOADLST ",  "LOADBIN ", "SETEXEC ",  "DOBATCH ",   "QUITNOTEXIST ",
};

bool is_hex(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool starts_as_wav(std::span<const uint8_t> head) {
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

// Text: no bytes below a blank but tab, carriage return and line feed.
bool is_text(std::span<const uint8_t> head) {
    if (head.empty()) return false;
    for (uint8_t c : head) {
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// The lines of a text, each given to f until it answers false.
template <typename F>
void for_each_line(std::span<const uint8_t> text, F f) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        if (!f(std::string_view(reinterpret_cast<const char*>(text.data() + at), end - at))) return;
        at = end + 1;
    }
}

// Every line that is not blank is an S-record: "S", a type digit, then at
// least a count byte and an address of hexadecimal digits. The last line
// may be cut where the head ends.
bool is_s_records(std::span<const uint8_t> head) {
    if (!is_text(head)) return false;
    int records = 0;
    bool good = true;
    for_each_line(head, [&](std::string_view line) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) return true;
        if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
            good = false;
            return false;
        }
        for (size_t i = 2; i < line.size(); ++i) {
            if (!is_hex(static_cast<uint8_t>(line[i]))) {
                good = false;
                return false;
            }
        }
        ++records;
        return true;
    });
    return good && records > 0;
}

bool is_script(std::span<const uint8_t> head) {
    if (!is_text(head)) return false;
    bool found = false;
    for_each_line(head, [&](std::string_view line) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) return true;
        line.remove_prefix(first);
        for (const char* keyword : script_keywords) {
            if (line.substr(0, std::strlen(keyword)) == keyword) {
                found = true;
                return false;
            }
        }
        return true;
    });
    return found;
}

}  // namespace

DroppedKind classify_dropped_file(std::string_view name, std::span<const uint8_t> head) {
    if (head.size() > dropped_head_bytes) head = head.first(dropped_head_bytes);
    if (starts_as_wav(head)) return DroppedKind::cassette;
    if (is_s_records(head)) return DroppedKind::s19_program;
    if (is_script(head)) return DroppedKind::script;
    // Only the file's own name counts, not a folder's dot.
    const size_t slash = name.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    for (const ExtensionKind& e : extension_kinds) {
        if (common::has_extension(base, e.extension)) return e.kind;
    }
    if (block_image_valid(head)) return DroppedKind::cassette;
    return DroppedKind::unknown;
}

const char* dropped_kind_name(DroppedKind kind) {
    switch (kind) {
        case DroppedKind::cassette: return "cassette";
        case DroppedKind::cassette_cpf: return "CPF cassette image";
        case DroppedKind::s19_program: return "S19 program";
        case DroppedKind::binary: return "binary file";
        case DroppedKind::script: return "script";
        case DroppedKind::unknown: break;
    }
    return "unknown file";
}

}  // namespace trivo
