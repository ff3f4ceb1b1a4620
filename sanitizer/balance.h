// Keeps the sanitizer's output well nested as a browser's tree builder reads
// it, so that the output stays inside whatever element a page puts it in:
// every element it opens it closes with its own end tag (void elements
// excepted), and it writes no end tag that could close an element it did not
// open.
//
// The balancer follows the HTML standard's tree construction for the body
// and table insertion modes. Where a browser would close elements
// implicitly (a block start closing a paragraph, a list item closing the
// previous one, a cell closing the previous cell, a nested link, the end tag
// of an element with others still open inside it, ...), it writes their end
// tags explicitly at that point, innermost first; end tags that close
// nothing the output opened, and start tags that a browser ignores where
// they stand, are dropped; at the end everything still open is closed.
// Elements a browser fills in by itself (tbody, tr, colgroup) are tracked
// but never written. Elements whose parsing would reach outside the output
// or leave the body's rules (html, head, body, form, select, template,
// plaintext, frames, svg, math, ...) are never written at all.
//
// A stream that is already balanced passes unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sanitizer {

// Whether a browser parses `name` (lower-case) as an element without
// content, which has no end tag.
bool isVoidElement(std::string_view name);

class Balancer {
 public:
  // Deeper nesting is not written: start tags beyond it are dropped.
  static constexpr size_t kMaxDepth = 256;

  // Appends to `out`, which the caller also writes to.
  explicit Balancer(std::string& out);

  // A start tag the policy keeps, with `name` lower-case and valid for the
  // balancer's life. Writes the end tags of what the tag closes, then calls
  // writeTag() to write the tag itself; a self-closing tag of an element
  // that has content is then closed at once. Returns false, having written
  // nothing, when the tag must be dropped.
  template <class WriteTag>
  bool start(std::string_view name, bool selfClosing, WriteTag&& writeTag) {
    if (!beginStart(name)) return false;
    writeTag();
    if (selfClosing && pushedOwn_) closeTop();
    return true;
  }

  // An end tag the policy keeps: written, after the end tags of the
  // elements still open inside the one it closes, when it closes an element
  // the output opened; dropped otherwise. `name` as for start().
  void end(std::string_view name);

  // Text about to be written (decoded): text closes an open column group.
  void text(std::string_view text) {
    if (wantsText()) textInColumnGroup(text);
  }

  // Whether text() needs to see the next text: only in a column group,
  // where text that is not white space closes it. Elsewhere a caller may
  // write text without decoding it first.
  bool wantsText() const {
    return !stack_.empty() && stack_.back().mode == Mode::InColumnGroup;
  }

  // Closes everything still open, innermost first.
  void finish();

  // Whether no element is open.
  bool empty() const { return stack_.empty(); }

  // Whether any balanced run of tags (every element it opens it closes,
  // innermost first) of elements with their own content rules kept inside
  // it (lists with their items, tables with their parts, no forms, buttons,
  // ruby or options), at most kMaxDepth / 2 deep, would pass here unchanged
  // and leave the open elements as they are: the body's rules apply, and
  // no open paragraph, link or heading on top could be closed by it.
  bool takesBalancedRun() const;

  enum class Kind : uint8_t;
  // The tree builder's insertion modes that the output can reach.
  enum class Mode : uint8_t {
    InBody,
    InTable,
    InTableBody,
    InRow,
    InCell,
    InCaption,
    InColumnGroup,
  };
  struct Info {
    Kind kind;
    uint16_t flags;
  };

 private:
  struct Open {
    std::string_view name;
    Kind kind;
    uint16_t flags;
    bool written;  // false for the table parts a browser inserts itself
    Mode mode;     // the insertion mode while this is the current node
  };
  enum class Step : uint8_t { Drop, Write, Again };

  struct Cached {
    std::string_view name;
    const Info* info;
  };
  // What the balancer knows of `name`, remembered by the address of the
  // caller's name, which stays the same for the run. Inline, as it is asked
  // for every tag and almost always remembered.
  const Info& lookup(std::string_view name) {
    const uint64_t address = reinterpret_cast<uintptr_t>(name.data());
    Cached& c = cache_[(address * 0x9E3779B97F4A7C15ull) >> 58];
    if (c.name.data() != name.data() || c.name.size() != name.size()) {
      remember(c, name);
    }
    return *c.info;
  }
  // Fills `c` with what the balancer knows of `name`; out of line, so that
  // lookup stays small.
  [[gnu::noinline]] void remember(Cached& c, std::string_view name);
  bool beginStart(std::string_view name);
  void textInColumnGroup(std::string_view text);
  bool runStart(std::string_view name, const Info& info);
  Step startInBody(std::string_view name, const Info& info);
  Step startInTable(std::string_view name, const Info& info);
  Step startInTableBody(std::string_view name, const Info& info);
  Step startInRow(std::string_view name, const Info& info);
  Step startInCell(std::string_view name, const Info& info);
  Step startInCaption(std::string_view name, const Info& info);
  Step startInColumnGroup(std::string_view name, const Info& info);
  Step endInBody(std::string_view name, const Info& info);
  Step endInTable(std::string_view name, const Info& info);
  Step endInTableBody(std::string_view name, const Info& info);
  Step endInRow(std::string_view name, const Info& info);
  Step endInCell(std::string_view name, const Info& info);
  Step endInCaption(std::string_view name, const Info& info);
  Step endInColumnGroup(std::string_view name, const Info& info);

  Mode mode() const;
  void push(std::string_view name, const Info& info, bool written);
  void pushOwn(std::string_view name, const Info& info);
  // Index of the innermost open element that is `kind` (and named `name`
  // when not empty), searching down to the first element carrying one of
  // the `boundary` flags; -1 when there is none.
  ptrdiff_t find(Kind kind, std::string_view name, uint16_t boundary) const;
  // Pops the elements from `index` up, writing the end tags of those that
  // were written, innermost first.
  void closeFrom(size_t index);
  // Pops the elements above `index` as closeFrom does, then the one at
  // `index`, whose end tag is written in any case.
  void closeWith(size_t index);
  void closeTop() { closeWith(stack_.size() - 1); }
  void closeP();
  void generateImpliedEndTags(bool exceptRtc);
  void clearBackTo(Kind kind);
  void writeEnd(std::string_view name);

  std::string& out_;
  std::vector<Open> stack_;
  std::array<uint32_t, 32> counts_{};  // open elements per kind
  bool pushedOwn_ = false;             // the last start tag opened an element
  std::array<Cached, 64> cache_{};
};

}  // namespace sanitizer
