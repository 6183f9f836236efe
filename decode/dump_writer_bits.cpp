// Bit-group fields of the dump writer.
#include <optional>

#include "decode/dump_writer.h"
#include "decode/fixed_text.h"
#include "decode/packet.h"

// Lays out the groups of one field. A labelled group starts a line of its own
// (or continues the previous labelled line after "   "); the names of the
// groups gather on the current line: the first one after "  (", each further
// one after " | ", and the parenthesis closes where the line ends.
class CDumpWriter::BitGroupPrinter {
  public:
    BitGroupPrinter(CDumpWriter& w, bool fieldShown)
        : w_(w), lineOpen_(fieldShown), indent_(fieldShown ? w.indent_ + 1 : w.indent_) {}

    void Print(const BitGroup& group, uint32_t value) {
        const std::optional<std::string_view> name = LookupIndexedName(group.names, value);
        if (group.label) {
            PrintLabelled(group, value, name);
        } else if (name) {
            // A group without a name for its value (reserved bits) shows nothing.
            PrintUnlabelled(group, value, *name);
        }
    }

    // Closes the last line; false when nothing is open.
    bool Finish() {
        CloseParen();
        return lineOpen_;
    }

  private:
    void CloseParen() {
        if (parenOpen_) w_.text_ << ')';
        parenOpen_ = false;
    }

    void StartLine() {
        CloseParen();
        if (lineOpen_) w_.LineEnd();
        if (w_.indentOn_ && indent_ > 0) w_.text_.Tab(indent_);
        lineOpen_ = true;
        joinWithBar_ = false;
    }

    void PrintLabelled(const BitGroup& group, uint32_t value,
                       std::optional<std::string_view> name) {
        rtfstream& text = w_.text_;
        if ((group.flags & kGroupContinueLine) && previousLabelled_ && lineOpen_) {
            CloseParen();
            text << "   ";
        } else {
            StartLine();
        }
        WriteText(text, group.label);
        text << w_.separator_;
        if (group.flags & kGroupHex) {
            FixedText<8> digits;
            digits.AppendHex(value, (group.bitWidth + 3) / 4);
            text << digits.View();
        } else {
            text << value;
        }
        if ((group.flags & kGroupByteCount) && value != 0) {
            text << "  (" << 4ULL * value << " bytes)";
        }
        joinWithBar_ = false;
        if (name) {
            text << "  (";
            parenOpen_ = true;
            WriteName(group, value, *name);
        }
        previousLabelled_ = true;
    }

    void PrintUnlabelled(const BitGroup& group, uint32_t value, std::string_view name) {
        if ((group.flags & kGroupNewLine) || !lineOpen_) {
            StartLine();
            joinWithBar_ = true;
        } else if (parenOpen_ || joinWithBar_) {
            w_.text_ << " | ";
        } else {
            w_.text_ << "  (";
            parenOpen_ = true;
        }
        WriteName(group, value, name);
        previousLabelled_ = false;
    }

    // Prefix, name and suffix, highlighted when the group asks for it.
    void WriteName(const BitGroup& group, uint32_t value, std::string_view name) {
        rtfstream& text = w_.text_;
        const bool highlight = (value != 0 && (group.flags & kGroupHighlightNonzero)) ||
                               (value == 0 && (group.flags & kGroupHighlightZero));
        if (highlight) {
            text.PushColor();
            text.SetColor(kDumpMagenta);
        }
        if (group.prefix) {
            WriteText(text, group.prefix);
            text << ' ';
        }
        WriteText(text, name);
        if (group.suffix && *group.suffix) {
            if (!name.empty()) text << ' ';
            WriteText(text, group.suffix);
        }
        if (highlight) text.PopColor();
    }

    CDumpWriter& w_;
    bool lineOpen_;
    int indent_;
    bool parenOpen_ = false;
    bool joinWithBar_ = false;  // names on this line are joined by " | " without "  ("
    bool previousLabelled_ = false;
};

int CDumpWriter::PrintBitFields(CPacket* packet, unsigned width, const char* label, uint32_t format,
                                std::span<const BitGroup> groups,
                                std::initializer_list<uint32_t*> outs) {
    const OpenField field = OpenNumberField(packet, width, 4, label, format, nullptr);
    if (field.state == FieldState::DoesNotFit) return 0;
    const bool fieldShown = field.state == FieldState::Shown;
    if (fieldShown) {
        if (!(format & kDumpNoValue)) WriteNumber(field.value, width, format);
        CloseNumberField(packet, field, label, format);
    }

    // The groups of a hidden field that are still shown stand out in grey.
    bool grey = false;
    BitGroupPrinter printer(*this, fieldShown);
    auto out = outs.begin();
    ForEachBitGroup(groups, static_cast<uint32_t>(field.value), 8 * width,
                    [&](const BitGroup& group, uint32_t value) {
                        if (out != outs.end()) {
                            if (*out) **out = value;
                            ++out;
                        }
                        if (group.level > level_) return;
                        if (!fieldShown && !grey) {
                            text_.PushColor();
                            text_.SetColor(kDumpGrey);
                            grey = true;
                        }
                        printer.Print(group, value);
                    });
    const bool lineOpen = printer.Finish();
    if (lineOpen && !(format & kDumpNoLineEnd)) LineEnd();
    if (grey) text_.PopColor();
    return 1;
}
