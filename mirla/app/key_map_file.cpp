/*
 * Reads and writes the map from host key codes to emulated keys as lines of text.
 * key_map_read_text splits the text into lines, takes at most two fields from each with
 * first_fields, checks them with field_number and stores each valid pair; key_map_read_file reads
 * a size-limited file and passes its bytes on. key_map_export_text writes the explanation, then
 * one line per mapped host code, with key_legend giving the quoted legend.
 */
#include "app/key_map_file.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/file_util.h"
#include "machine/keys.h"
#include "machine/startup.h"

namespace mirla {

namespace {

// A key map is a few hundred lines; anything this large is not one.
constexpr size_t key_map_max_size = 1u << 20;

// Every line starts with a letter, so when the exported file is read back, field_number rejects
// them and they are skipped.
constexpr std::string_view header_lines[] = {
    "Cada línea debe tener al menos dos números.",
    "El primero representa el valor producido",
    "por Windows al apretar una tecla (Aparece",
    "entre las dos N mientras se ejecuta el",
    "programa) y el segundo la tecla correspondiente",
    "del APF (ver tabla).",
    "Cualquier línea que empiece por algo que no",
    "sea un número es ignorada.",
};

// The legends of the cassette buttons, which have no place in the matrix.
constexpr std::string_view special_legends[] = {"Play", "Aud", "<<", ">>"};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The first two fields of a line; a quoted text is one field (its closing
// quote may be missing at the line's end).
std::vector<std::string_view> first_fields(std::string_view line) {
    // Stops after two fields, so the rest of the line, such as a quoted legend, is never read. A
    // quote ends an unquoted field. `65 7 "A"` gives "65" and "7"; `12,"x` gives "12" and "x".
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size() && fields.size() < 2) {
        while (i < line.size() && is_separator(line[i])) ++i;
        if (i == line.size()) break;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            fields.push_back(line.substr(i + 1, end - i - 1));
            // Steps past the closing quote when there is one.
            i = end == line.size() ? end : end + 1;
        } else {
            const size_t start = i;
            while (i < line.size() && !is_separator(line[i]) && line[i] != '"') ++i;
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

// A decimal number in a field, the whole field; no value otherwise.
std::optional<int> field_number(std::string_view field) {
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars takes a leading '-', so "-5" parses here and the caller's range checks turn it
    // away.
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view key_legend(MachineKind kind, int key) {
    // The cassette buttons come before the legend table.
    if (key >= 240 && key < 244) return special_legends[key - 240];
    for (const KeyLegend& k : key_legends(kind))
        if (k.key == key) return k.legend;
    return {};
}

void key_map_read_text(std::string_view text, KeyMap& map) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Splits on '\n' and drops a trailing '\r', so CRLF files read the same. A last line
        // without a newline is still read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto fields = first_fields(line);
        if (fields.empty()) continue;
        const auto host = field_number(fields[0]);
        // Host codes 1-255 only. With no second field the key is 0. A later line for the same host
        // replaces an earlier one.
        if (!host || *host <= 0 || *host > 255) continue;
        const auto key = fields.size() > 1 ? field_number(fields[1]) : std::optional<int>(0);
        if (!key || *key < 0 || *key > 255) continue;
        map[static_cast<size_t>(*host)] = static_cast<uint8_t>(*key);
    }
}

bool key_map_read_file(const std::filesystem::path& file, KeyMap& map) {
    // key_map_max_size limits how much is read.
    const auto bytes = common::read_file(file.string(), key_map_max_size);
    if (!bytes) return false;
    key_map_read_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), map);
    return true;
}

std::string key_map_export_text(MachineKind kind, const KeyMap& map) {
    std::string text;
    for (std::string_view line : header_lines) {
        text += line;
        text += '\n';
    }
    // Key 255, no key, is left out, so hosts mapped to it are not written. Taking keys first and
    // hosts second gives the order; host 65 mapped to key 7 comes out as ` 65    7 "legend"`.
    for (int key = 0; key < 255; ++key) {
        for (int host = 0; host < 256; ++host) {
            if (map[static_cast<size_t>(host)] != key) continue;
            char numbers[16];
            std::snprintf(numbers, sizeof numbers, "%3d%5d ", host, key);
            text += numbers;
            text += '"';
            text += key_legend(kind, key);
            text += "\"\n";
        }
    }
    return text;
}

std::string key_map_file_name(MachineKind kind) { return std::string(machine_base_name(kind)) + ".kys"; }

}  // namespace mirla
