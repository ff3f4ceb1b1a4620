// Ordered and unordered lists: items gathered line by line, nested lists and
// loose items rendered as blocks of their own.
#include <string_view>

#include "markdown/bytes.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

// Counts at most `limit` spaces: callers pass 3 to find a marker, 4 to strip one nesting level.
size_t leadingSpaces(std::string_view data, size_t limit) {
  size_t n = 0;
  while (n < limit && byteAt(data, n) == ' ') ++n;
  return n;
}

}  // namespace

// Returns the offset just past the marker and one space, or 0 for no marker: "  * a" gives i = 2
// and returns 4.
size_t parser::uliPrefix(std::string_view data) const {
  size_t i = leadingSpaces(data, 3);
  const unsigned char c = byteAt(data, i);
  if ((c != '*' && c != '+' && c != '-') || byteAt(data, i + 1) != ' ') {
    return 0;
  }
  return i + 2;
}

// As uliPrefix, for a run of digits, '.' and a space; "12. x" returns 4. The number itself is not
// kept.
size_t parser::oliPrefix(std::string_view data) const {
  size_t i = leadingSpaces(data, 3);
  const size_t digits = i;
  while (isdigit(byteAt(data, i))) ++i;
  if (i == digits || byteAt(data, i) != '.' || byteAt(data, i + 1) != ' ') {
    return 0;
  }
  return i + 2;
}

size_t parser::list(Buffer& out, std::string_view data, int listFlags) {
  listFlags |= ListItemBeginningOfList;
  size_t i = 0;
  r->List(
      out,
      [&]() {
        while (i < data.size()) {
          // listItem takes listFlags by reference: it sets ListItemEndOfList to stop this loop,
          // and a ListItemContainsBlock it sets stays on for later items.
          size_t skip = listItem(out, data.substr(i), listFlags);
          i += skip;
          if (skip == 0 || (listFlags & ListItemEndOfList)) break;
          listFlags &= ~ListItemBeginningOfList;
        }
        return true;
      },
      listFlags);
  return i;
}

size_t parser::listItem(Buffer& out, std::string_view data, int& listFlags) {
  const size_t itemIndent = leadingSpaces(data, 3);
  size_t i = uliPrefix(data);
  if (i == 0) i = oliPrefix(data);
  if (i == 0) return 0;
  while (byteAt(data, i) == ' ') ++i;

  scratchBuffer rawScratch(scratch);
  Buffer& raw = rawScratch.buffer();
  size_t line = nextLine(data, 0);
  raw.append(data.substr(i, line - i));
  bool containsBlankLine = false;
  // Offset in `raw` where the first nested item starts. 0 can mean none, since `raw` already holds
  // the first line's line feed when a second line exists.
  size_t sublist = 0;

  while (line < data.size()) {
    const size_t end = nextLine(data, line);
    std::string_view current = data.substr(line, end - line);
    if (isEmpty(current) > 0) {
      containsBlankLine = true;
      line = end;
      continue;
    }
    const size_t indent = leadingSpaces(current, 4);
    std::string_view chunk = current.substr(indent);

    // "* * *" passes uliPrefix too, so isHRule keeps a rule from being taken as an item.
    if ((uliPrefix(chunk) > 0 && !isHRule(chunk)) || oliPrefix(chunk) > 0) {
      if (containsBlankLine) listFlags |= ListItemContainsBlock;
      if (indent <= itemIndent) break;  // the next item of this list
      if (sublist == 0) sublist = raw.size();
    } else if (isPrefixHeader(chunk)) {
      if (containsBlankLine && indent < 4) {
        listFlags |= ListItemEndOfList;
        break;
      }
      listFlags |= ListItemContainsBlock;
    } else if (containsBlankLine && indent < 4) {
      // Unindented text after a blank line ends the list; the blank lines are already counted in
      // `line`, so they are consumed.
      listFlags |= ListItemEndOfList;
      break;
    } else if (containsBlankLine) {
      raw.push_back('\n');
      listFlags |= ListItemContainsBlock;
    }
    if (containsBlankLine) {
      containsBlankLine = false;
      raw.push_back('\n');
    }
    raw.append(chunk);
    line = end;
  }

  scratchBuffer contentsScratch(scratch);
  Buffer& contents = contentsScratch.buffer();
  std::string_view lead = std::string_view(raw).substr(0, sublist);
  std::string_view nested = std::string_view(raw).substr(sublist);
  // Block content is parsed in two calls split at `sublist`, so the lead text cannot absorb the
  // nested list; a tight item's lead is parsed inline only.
  if (listFlags & ListItemContainsBlock) {
    if (sublist > 0) {
      block(contents, lead);
      block(contents, nested);
    } else {
      block(contents, raw);
    }
  } else if (sublist > 0) {
    parseInline(contents, lead);
    block(contents, nested);
  } else {
    parseInline(contents, raw);
  }

  // `text` points into `contents`, which must stay unchanged until ListItem returns.
  std::string_view text = contents;
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  r->ListItem(out, text, listFlags);
  return line;
}

}  // namespace markdown
