// The balancing stage of the sanitizer: a model of the HTML standard's tree
// construction, for the body and table insertion modes, over the elements
// the output itself opened. Every rule below mirrors what a browser does
// with the same tag at the same point, except that whatever a browser would
// pop implicitly gets its end tag written here first.
#include "sanitizer/balance.h"

#include <cstring>
#include <initializer_list>

#include "text/ascii.h"

namespace sanitizer {

// How a start or end tag of an element acts on the open elements.
enum class Balancer::Kind : uint8_t {
  Other,       // any other element: opened where it stands
  Refused,     // never written
  Void,        // no content, no end tag
  Hr,          // void, closes a paragraph
  ClosesP,     // block start that closes a paragraph
  P,
  Heading,     // h1 to h6
  Li,
  DdDt,
  Button,
  A,
  Formatting,  // b, big, code, em, font, i, s, small, strike, strong, tt, u
  Nobr,
  Marker,      // applet, marquee, object
  Ruby,
  RubyBase,    // rb, rtc
  RubyText,    // rp, rt
  Option,
  Optgroup,
  Table,
  Caption,
  Colgroup,
  Col,
  Section,     // tbody, thead, tfoot
  Tr,
  Cell,        // td, th
  Count,
};

namespace {

using Kind = Balancer::Kind;
using Mode = Balancer::Mode;
using Info = Balancer::Info;

static_assert(static_cast<size_t>(Kind::Count) <= 32);

// Element flags.
constexpr uint16_t kSpecial = 1 << 0;       // the standard's special category
constexpr uint16_t kScope = 1 << 1;         // bounds the default scope
constexpr uint16_t kListScope = 1 << 2;     // also bounds list item scope
constexpr uint16_t kButtonScope = 1 << 3;   // also bounds button scope
constexpr uint16_t kTableScope = 1 << 4;    // bounds table scope
constexpr uint16_t kImpliedEnd = 1 << 5;    // closed by "generate implied end tags"
constexpr uint16_t kMarker = 1 << 6;        // starts a new run of formatting
constexpr uint16_t kItemWalk = 1 << 7;      // address, div, p: a list item looks past them

constexpr uint16_t kDefaultScope = kScope;
constexpr uint16_t kListItemScope = kScope | kListScope;
constexpr uint16_t kButtonScopeMask = kScope | kButtonScope;

const Info kOther{Kind::Other, 0};

// The known element names, in an open-addressing table with a cheap hash:
// every kept tag is looked up here, so it has to be quick.
class ElementTable {
 public:
  // Made by the compiler: a process that sanitizes one post does not fill
  // it at start-up.
  constexpr ElementTable() {
    auto add = [this](std::initializer_list<std::string_view> names, Kind kind,
                      uint16_t flags) {
      for (std::string_view name : names) insert(name, Info{kind, flags});
    };
    // Their parsing leaves the body's rules or reaches the document around
    // the output (attributes merged into html or body, a form pointer,
    // foreign content, text to the end of the page).
    add({"html", "head", "body", "frameset", "frame", "form", "select",
         "template", "plaintext", "svg", "math", "image", "isindex"},
        Kind::Refused, kSpecial);
    add({"area", "base", "basefont", "bgsound", "br", "embed", "img", "input",
         "keygen", "link", "meta", "param", "source", "track", "wbr"},
        Kind::Void, kSpecial);
    add({"hr"}, Kind::Hr, kSpecial);
    add({"address", "div"}, Kind::ClosesP, kSpecial | kItemWalk);
    add({"article", "aside", "blockquote", "center", "details", "dir", "dl",
         "fieldset", "figcaption", "figure", "footer", "header", "hgroup",
         "listing", "main", "menu", "nav", "pre", "search", "section",
         "summary", "xmp"},
        Kind::ClosesP, kSpecial);
    add({"ol", "ul"}, Kind::ClosesP, kSpecial | kListScope);
    add({"dialog"}, Kind::ClosesP, 0);
    add({"p"}, Kind::P, kSpecial | kImpliedEnd | kItemWalk);
    add({"h1", "h2", "h3", "h4", "h5", "h6"}, Kind::Heading, kSpecial);
    add({"li"}, Kind::Li, kSpecial | kImpliedEnd);
    add({"dd", "dt"}, Kind::DdDt, kSpecial | kImpliedEnd);
    add({"button"}, Kind::Button, kSpecial | kButtonScope);
    add({"a"}, Kind::A, 0);
    add({"b", "big", "code", "em", "font", "i", "s", "small", "strike",
         "strong", "tt", "u"},
        Kind::Formatting, 0);
    add({"nobr"}, Kind::Nobr, 0);
    add({"applet", "marquee", "object"}, Kind::Marker,
        kSpecial | kScope | kMarker);
    // Raw text and escapable raw text: their content is one text token, so
    // nothing opens inside them.
    add({"iframe", "noembed", "noframes", "noscript", "script", "style",
         "textarea", "title"},
        Kind::Other, kSpecial);
    add({"ruby"}, Kind::Ruby, 0);
    add({"rb", "rtc"}, Kind::RubyBase, kImpliedEnd);
    add({"rp", "rt"}, Kind::RubyText, kImpliedEnd);
    add({"option"}, Kind::Option, kImpliedEnd);
    add({"optgroup"}, Kind::Optgroup, kImpliedEnd);
    add({"table"}, Kind::Table, kSpecial | kScope | kTableScope);
    add({"caption"}, Kind::Caption, kSpecial | kScope | kMarker);
    add({"colgroup"}, Kind::Colgroup, kSpecial);
    add({"col"}, Kind::Col, kSpecial);
    add({"tbody", "thead", "tfoot"}, Kind::Section, kSpecial);
    add({"tr"}, Kind::Tr, kSpecial);
    add({"td", "th"}, Kind::Cell, kSpecial | kScope | kMarker);
  }

  const Info& find(std::string_view name) const {
    if (name.empty() || name.size() > kLongest) return kOther;
    for (size_t i = slot(name);; i = (i + 1) & (kSlots - 1)) {
      const Slot& s = slots_[i];
      if (s.name.empty()) return kOther;
      if (s.name == name) return s.info;
    }
  }

 private:
  static constexpr size_t kSlots = 512;  // a quarter full
  static constexpr size_t kLongest = 10;
  struct Slot {
    std::string_view name;
    Info info;
  };

  static constexpr size_t slot(std::string_view name) {
    size_t h = name.size();
    for (char c : name) h = h * 31 + static_cast<uint8_t>(c);
    return (h * 0x9E3779B97F4A7C15ull >> 32) & (kSlots - 1);
  }

  constexpr void insert(std::string_view name, Info info) {
    size_t i = slot(name);
    while (!slots_[i].name.empty()) i = (i + 1) & (kSlots - 1);
    slots_[i] = Slot{name, info};
  }

  std::array<Slot, kSlots> slots_{};
};

const Info& infoOf(std::string_view name) {
  static constexpr ElementTable table;
  return table.find(name);
}

bool isTablePart(Kind kind) {
  return kind == Kind::Caption || kind == Kind::Colgroup ||
         kind == Kind::Col || kind == Kind::Section || kind == Kind::Tr ||
         kind == Kind::Cell;
}

// Elements without content, which have no end tag.
bool isVoidKind(Kind kind) {
  return kind == Kind::Void || kind == Kind::Hr || kind == Kind::Col;
}

}  // namespace

bool isVoidElement(std::string_view name) {
  return isVoidKind(infoOf(name).kind);
}

Balancer::Balancer(std::string& out) : out_(out) { stack_.reserve(32); }

void Balancer::remember(Cached& c, std::string_view name) {
  c = Cached{name, &infoOf(name)};
}

bool Balancer::takesBalancedRun() const {
  if (stack_.empty()) return true;
  return mode() == Mode::InBody && stack_.size() <= kMaxDepth / 2 &&
         counts_[static_cast<size_t>(Kind::P)] == 0 &&
         counts_[static_cast<size_t>(Kind::A)] == 0 &&
         stack_.back().kind != Kind::Heading;
}

Balancer::Mode Balancer::mode() const {
  return stack_.empty() ? Mode::InBody : stack_.back().mode;
}

void Balancer::push(std::string_view name, const Info& info, bool written) {
  Mode m = mode();
  switch (info.kind) {
    case Kind::Table: m = Mode::InTable; break;
    case Kind::Caption: m = Mode::InCaption; break;
    case Kind::Colgroup: m = Mode::InColumnGroup; break;
    case Kind::Section: m = Mode::InTableBody; break;
    case Kind::Tr: m = Mode::InRow; break;
    case Kind::Cell: m = Mode::InCell; break;
    default: break;
  }
  stack_.push_back(Open{name, info.kind, info.flags, written, m});
  ++counts_[static_cast<size_t>(info.kind)];
}

void Balancer::pushOwn(std::string_view name, const Info& info) {
  push(name, info, true);
  pushedOwn_ = true;
}

ptrdiff_t Balancer::find(Kind kind, std::string_view name,
                         uint16_t boundary) const {
  if (counts_[static_cast<size_t>(kind)] == 0) return -1;
  for (size_t i = stack_.size(); i-- > 0;) {
    const Open& e = stack_[i];
    if (e.kind == kind && (name.empty() || e.name == name)) {
      return static_cast<ptrdiff_t>(i);
    }
    if (e.flags & boundary) return -1;
  }
  return -1;
}

void Balancer::writeEnd(std::string_view name) {
  // Written on nearly every element: one append, not three, for the
  // usual short name.
  constexpr size_t kShort = 16;
  if (name.size() <= kShort) {
    char tag[kShort + 3];
    tag[0] = '<';
    tag[1] = '/';
    std::memcpy(tag + 2, name.data(), name.size());
    tag[name.size() + 2] = '>';
    out_.append(tag, name.size() + 3);
    return;
  }
  out_.append("</");
  out_.append(name);
  out_.push_back('>');
}

void Balancer::closeFrom(size_t index) {
  while (stack_.size() > index) {
    const Open& e = stack_.back();
    if (e.written) writeEnd(e.name);
    --counts_[static_cast<size_t>(e.kind)];
    stack_.pop_back();
  }
}

void Balancer::closeWith(size_t index) {
  closeFrom(index + 1);
  const Open& e = stack_.back();
  writeEnd(e.name);
  --counts_[static_cast<size_t>(e.kind)];
  stack_.pop_back();
}

void Balancer::closeP() {
  const ptrdiff_t p = find(Kind::P, {}, kButtonScopeMask);
  if (p >= 0) closeFrom(static_cast<size_t>(p));
}

void Balancer::generateImpliedEndTags(bool exceptRtc) {
  while (!stack_.empty() && (stack_.back().flags & kImpliedEnd) &&
         !(exceptRtc && stack_.back().name == "rtc")) {
    closeFrom(stack_.size() - 1);
  }
}

// Pops, writing end tags, down to the innermost element of `kind`: in a
// table mode what stands above it was put in the table's place by the
// browser and is closed by the next table part.
void Balancer::clearBackTo(Kind kind) {
  for (size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].kind == kind) {
      closeFrom(i + 1);
      return;
    }
  }
}

bool Balancer::beginStart(std::string_view name) {
  pushedOwn_ = false;
  const Info& info = lookup(name);
  if (info.kind == Kind::Refused) return false;
  // Room for the tag and the two table parts it may imply.
  if (stack_.size() + 3 > kMaxDepth) return false;
  // Elements that close nothing when they start: every mode but a column
  // group hands them to the body's rules, which open them where they
  // stand (or, for a void element, write them without opening anything).
  switch (info.kind) {
    case Kind::Other:
    case Kind::Formatting:
    case Kind::Marker:
    case Kind::Ruby:
      if (mode() == Mode::InColumnGroup) break;
      pushOwn(name, info);
      return true;
    case Kind::Void:
      if (mode() == Mode::InColumnGroup) break;
      return true;
    default:
      break;
  }
  return runStart(name, info);
}

bool Balancer::runStart(std::string_view name, const Info& info) {
  for (;;) {
    Step step = Step::Drop;
    switch (mode()) {
      case Mode::InBody: step = startInBody(name, info); break;
      case Mode::InTable: step = startInTable(name, info); break;
      case Mode::InTableBody: step = startInTableBody(name, info); break;
      case Mode::InRow: step = startInRow(name, info); break;
      case Mode::InCell: step = startInCell(name, info); break;
      case Mode::InCaption: step = startInCaption(name, info); break;
      case Mode::InColumnGroup: step = startInColumnGroup(name, info); break;
    }
    if (step != Step::Again) return step == Step::Write;
  }
}

Balancer::Step Balancer::startInBody(std::string_view name, const Info& info) {
  switch (info.kind) {
    case Kind::Refused:
      return Step::Drop;
    case Kind::Void:
      return Step::Write;
    case Kind::Hr:
      closeP();
      return Step::Write;
    case Kind::ClosesP:
    case Kind::P:
    case Kind::Table:
      // (In quirks mode a table does not close a paragraph; closing it
      // explicitly is right in both modes.)
      closeP();
      break;
    case Kind::Heading:
      closeP();
      if (!stack_.empty() && stack_.back().kind == Kind::Heading) {
        closeFrom(stack_.size() - 1);
      }
      break;
    case Kind::Li:
    case Kind::DdDt: {
      // The item closes an open item of its kind, looking down past
      // everything but special elements other than address, div and p. A
      // search that leaves the output would reach the page's own elements,
      // so such an item is not written.
      size_t i = stack_.size();
      for (;;) {
        if (i == 0) return Step::Drop;
        const Open& e = stack_[--i];
        if (e.kind == info.kind) {
          closeFrom(i);
          break;
        }
        if ((e.flags & kSpecial) && !(e.flags & kItemWalk)) break;
      }
      closeP();
      break;
    }
    case Kind::Button: {
      const ptrdiff_t b = find(Kind::Button, {}, kDefaultScope);
      if (b >= 0) closeFrom(static_cast<size_t>(b));
      break;
    }
    case Kind::A:
      // A link inside a link: the first one ends where the second starts.
      if (counts_[static_cast<size_t>(Kind::A)] != 0) {
        for (size_t i = stack_.size(); i-- > 0;) {
          if (stack_[i].kind == Kind::A) {
            closeFrom(i);
            break;
          }
          if (stack_[i].flags & kMarker) break;
        }
      }
      break;
    case Kind::Nobr: {
      const ptrdiff_t n = find(Kind::Nobr, {}, kDefaultScope);
      if (n >= 0) closeFrom(static_cast<size_t>(n));
      break;
    }
    case Kind::Option:
    case Kind::Optgroup:
      if (!stack_.empty() && stack_.back().kind == Kind::Option) {
        closeFrom(stack_.size() - 1);
      }
      break;
    case Kind::RubyBase:
    case Kind::RubyText:
      if (find(Kind::Ruby, {}, kDefaultScope) >= 0) {
        generateImpliedEndTags(info.kind == Kind::RubyText);
      }
      break;
    case Kind::Caption:
    case Kind::Colgroup:
    case Kind::Col:
    case Kind::Section:
    case Kind::Tr:
    case Kind::Cell:
      // Table parts outside a table are ignored.
      return Step::Drop;
    case Kind::Other:
    case Kind::Formatting:
    case Kind::Marker:
    case Kind::Ruby:
    case Kind::Count:
      break;
  }
  pushOwn(name, info);
  return Step::Write;
}

Balancer::Step Balancer::startInTable(std::string_view name, const Info& info) {
  switch (info.kind) {
    case Kind::Caption:
    case Kind::Colgroup:
    case Kind::Section:
      clearBackTo(Kind::Table);
      pushOwn(name, info);
      return Step::Write;
    case Kind::Col:
      clearBackTo(Kind::Table);
      push("colgroup", infoOf("colgroup"), false);
      return Step::Again;
    case Kind::Tr:
    case Kind::Cell:
      clearBackTo(Kind::Table);
      push("tbody", infoOf("tbody"), false);
      return Step::Again;
    case Kind::Table: {
      // A table start inside a table ends the first table.
      const ptrdiff_t t = find(Kind::Table, {}, kTableScope);
      if (t < 0) return Step::Drop;
      closeFrom(static_cast<size_t>(t));
      return Step::Again;
    }
    default:
      // Anything else goes where the browser puts it, before the table,
      // by the body's rules.
      return startInBody(name, info);
  }
}

Balancer::Step Balancer::startInTableBody(std::string_view name,
                                          const Info& info) {
  switch (info.kind) {
    case Kind::Tr:
      clearBackTo(Kind::Section);
      pushOwn(name, info);
      return Step::Write;
    case Kind::Cell:
      clearBackTo(Kind::Section);
      push("tr", infoOf("tr"), false);
      return Step::Again;
    case Kind::Caption:
    case Kind::Col:
    case Kind::Colgroup:
    case Kind::Section:
      if (find(Kind::Section, {}, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Section);
      closeFrom(stack_.size() - 1);
      return Step::Again;
    default:
      return startInTable(name, info);
  }
}

Balancer::Step Balancer::startInRow(std::string_view name, const Info& info) {
  switch (info.kind) {
    case Kind::Cell:
      clearBackTo(Kind::Tr);
      pushOwn(name, info);
      return Step::Write;
    case Kind::Caption:
    case Kind::Col:
    case Kind::Colgroup:
    case Kind::Section:
    case Kind::Tr:
      if (find(Kind::Tr, {}, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Tr);
      closeFrom(stack_.size() - 1);
      return Step::Again;
    default:
      return startInTable(name, info);
  }
}

Balancer::Step Balancer::startInCell(std::string_view name, const Info& info) {
  if (isTablePart(info.kind)) {
    // A new cell, row or section closes the cell and what is open in it.
    const ptrdiff_t cell = find(Kind::Cell, {}, kTableScope);
    if (cell < 0) return Step::Drop;
    closeFrom(static_cast<size_t>(cell));
    return Step::Again;
  }
  return startInBody(name, info);
}

Balancer::Step Balancer::startInCaption(std::string_view name,
                                        const Info& info) {
  if (isTablePart(info.kind)) {
    const ptrdiff_t caption = find(Kind::Caption, {}, kTableScope);
    if (caption < 0) return Step::Drop;
    closeFrom(static_cast<size_t>(caption));
    return Step::Again;
  }
  return startInBody(name, info);
}

Balancer::Step Balancer::startInColumnGroup(std::string_view name,
                                            const Info& info) {
  (void)name;
  if (info.kind == Kind::Col) return Step::Write;
  // Anything but a column ends the column group.
  if (stack_.back().kind != Kind::Colgroup) return Step::Drop;
  closeFrom(stack_.size() - 1);
  return Step::Again;
}

void Balancer::end(std::string_view name) {
  // The end tag of the current node, which the output opened: in every
  // mode the rules find that node first and close just it.
  if (!stack_.empty()) {
    const Open& top = stack_.back();
    if (top.name.data() == name.data() && top.name.size() == name.size() &&
        top.written) {
      closeTop();
      return;
    }
  }
  const Info& info = lookup(name);
  if (info.kind == Kind::Refused) return;
  if (info.kind == Kind::Void && name == "br") {
    // A browser reads this end tag as a line break: it acts as one.
    if (runStart(name, info)) writeEnd(name);
    return;
  }
  for (;;) {
    Step step = Step::Drop;
    switch (mode()) {
      case Mode::InBody: step = endInBody(name, info); break;
      case Mode::InTable: step = endInTable(name, info); break;
      case Mode::InTableBody: step = endInTableBody(name, info); break;
      case Mode::InRow: step = endInRow(name, info); break;
      case Mode::InCell: step = endInCell(name, info); break;
      case Mode::InCaption: step = endInCaption(name, info); break;
      case Mode::InColumnGroup: step = endInColumnGroup(name, info); break;
    }
    if (step != Step::Again) return;
  }
}

// The end-tag steps write the tag themselves (closeWith) and return Write,
// or return Drop having written nothing, or Again after closing what the
// tag implies in the current mode.
Balancer::Step Balancer::endInBody(std::string_view name, const Info& info) {
  ptrdiff_t target = -1;
  switch (info.kind) {
    case Kind::Refused:
    case Kind::Void:
    case Kind::Hr:
    case Kind::Col:
      return Step::Drop;
    case Kind::P:
      target = find(Kind::P, {}, kButtonScopeMask);
      break;
    case Kind::Li:
      target = find(Kind::Li, {}, kListItemScope);
      break;
    case Kind::Heading:
      // Any heading end tag closes the open heading, whatever its level.
      target = find(Kind::Heading, {}, kDefaultScope);
      break;
    case Kind::DdDt:
    case Kind::ClosesP:
    case Kind::Button:
    case Kind::Marker:
    case Kind::A:
    case Kind::Formatting:
    case Kind::Nobr:
      target = find(info.kind, name, kDefaultScope);
      break;
    default:
      // Any other end tag closes the innermost element of its name, unless
      // a special element stands in between.
      for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].name == name) {
          target = static_cast<ptrdiff_t>(i);
          break;
        }
        if (stack_[i].flags & kSpecial) break;
      }
      break;
  }
  if (target < 0) return Step::Drop;
  closeWith(static_cast<size_t>(target));
  return Step::Write;
}

Balancer::Step Balancer::endInTable(std::string_view name, const Info& info) {
  if (info.kind == Kind::Table) {
    const ptrdiff_t t = find(Kind::Table, {}, kTableScope);
    if (t < 0) return Step::Drop;
    closeWith(static_cast<size_t>(t));
    return Step::Write;
  }
  if (isTablePart(info.kind)) return Step::Drop;
  return endInBody(name, info);
}

Balancer::Step Balancer::endInTableBody(std::string_view name,
                                        const Info& info) {
  switch (info.kind) {
    case Kind::Section:
      if (find(Kind::Section, name, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Section);
      closeTop();
      return Step::Write;
    case Kind::Table:
      if (find(Kind::Section, {}, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Section);
      closeFrom(stack_.size() - 1);
      return Step::Again;
    case Kind::Caption:
    case Kind::Col:
    case Kind::Colgroup:
    case Kind::Tr:
    case Kind::Cell:
      return Step::Drop;
    default:
      return endInTable(name, info);
  }
}

Balancer::Step Balancer::endInRow(std::string_view name, const Info& info) {
  switch (info.kind) {
    case Kind::Tr:
      if (find(Kind::Tr, {}, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Tr);
      closeTop();
      return Step::Write;
    case Kind::Section:
      if (find(Kind::Section, name, kTableScope) < 0) return Step::Drop;
      [[fallthrough]];
    case Kind::Table:
      if (find(Kind::Tr, {}, kTableScope) < 0) return Step::Drop;
      clearBackTo(Kind::Tr);
      closeFrom(stack_.size() - 1);
      return Step::Again;
    case Kind::Caption:
    case Kind::Col:
    case Kind::Colgroup:
    case Kind::Cell:
      return Step::Drop;
    default:
      return endInTable(name, info);
  }
}

Balancer::Step Balancer::endInCell(std::string_view name, const Info& info) {
  switch (info.kind) {
    case Kind::Cell: {
      const ptrdiff_t cell = find(Kind::Cell, name, kTableScope);
      if (cell < 0) return Step::Drop;
      closeWith(static_cast<size_t>(cell));
      return Step::Write;
    }
    case Kind::Caption:
    case Kind::Col:
    case Kind::Colgroup:
      return Step::Drop;
    case Kind::Table:
    case Kind::Section:
    case Kind::Tr: {
      if (find(info.kind, name, kTableScope) < 0) return Step::Drop;
      const ptrdiff_t cell = find(Kind::Cell, {}, kTableScope);
      if (cell < 0) return Step::Drop;
      closeFrom(static_cast<size_t>(cell));
      return Step::Again;
    }
    default:
      return endInBody(name, info);
  }
}

Balancer::Step Balancer::endInCaption(std::string_view name,
                                      const Info& info) {
  switch (info.kind) {
    case Kind::Caption: {
      const ptrdiff_t caption = find(Kind::Caption, {}, kTableScope);
      if (caption < 0) return Step::Drop;
      closeWith(static_cast<size_t>(caption));
      return Step::Write;
    }
    case Kind::Table: {
      const ptrdiff_t caption = find(Kind::Caption, {}, kTableScope);
      if (caption < 0) return Step::Drop;
      closeFrom(static_cast<size_t>(caption));
      return Step::Again;
    }
    case Kind::Col:
    case Kind::Colgroup:
    case Kind::Section:
    case Kind::Tr:
    case Kind::Cell:
      return Step::Drop;
    default:
      return endInBody(name, info);
  }
}

Balancer::Step Balancer::endInColumnGroup(std::string_view name,
                                          const Info& info) {
  (void)name;
  if (info.kind == Kind::Col) return Step::Drop;
  if (stack_.back().kind != Kind::Colgroup) return Step::Drop;
  if (info.kind == Kind::Colgroup) {
    closeTop();
    return Step::Write;
  }
  closeFrom(stack_.size() - 1);
  return Step::Again;
}

void Balancer::textInColumnGroup(std::string_view text) {
  for (char c : text) {
    if (!ascii::isHtmlSpace(static_cast<unsigned char>(c))) {
      closeFrom(stack_.size() - 1);
      return;
    }
  }
}

void Balancer::finish() { closeFrom(0); }

}  // namespace sanitizer
