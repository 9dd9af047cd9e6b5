/*
 * Adds converted libraries to KiCad library tables by editing the table text instead of rewriting
 * it. A small lexer and parser read just enough of an existing table to learn each entry's name
 * and uri and the offset of the root's closing parenthesis. merge picks an outcome per library and
 * inserts the new entries as text at that offset, leaving all other bytes untouched.
 * merge_into_project wraps merge with the file checks, reading and writing of one project table,
 * and turns outcomes into messages. register_libraries picks between that and composing lines to
 * paste, depending on whether the folder holds a .kicad_pro file.
 */
#include "lib_tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "pinmorph/fileio.h"

namespace lib_tables {

using pinmorph::Error;
using pinmorph::Result;

namespace {

// A table larger than this is no table KiCad wrote or a user typed.
constexpr std::size_t kMaxTableBytes = std::size_t{16} << 20;

std::string_view root_word(Kind kind) {
  return kind == Kind::Symbols ? "sym_lib_table" : "fp_lib_table";
}

// Text as a quoted s-expression string.
std::string quoted(std::string_view text) {
  // Only quote, backslash and newline are escaped, which the lexer undoes. For example, a"b\c
  // becomes "a\"b\\c".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Token {
  enum Kind { Open, Close, Atom, End } kind = End;
  std::string text;  // an atom's value, a quoted string unescaped
  std::size_t at = 0;
};

// The s-expression tokens of a table: parentheses, quoted strings (with
// backslash escapes) and bare atoms.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Result<Token> next() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    Token t;
    // The token's offset; parse uses it to locate the root's closing parenthesis.
    t.at = pos_;
    if (pos_ == text_.size()) return t;
    const char c = text_[pos_];
    if (c == '(' || c == ')') {
      t.kind = c == '(' ? Token::Open : Token::Close;
      ++pos_;
      return t;
    }
    t.kind = Token::Atom;
    if (c == '"') {
      for (++pos_;; ++pos_) {
        if (pos_ == text_.size()) return Error("a quoted string is not closed");
        char d = text_[pos_];
        if (d == '"') break;
        if (d == '\\') {
          if (++pos_ == text_.size()) return Error("a quoted string is not closed");
          d = text_[pos_] == 'n' ? '\n' : text_[pos_];
        }
        t.text += d;
      }
      ++pos_;
      return t;
    }
    // A bare atom runs to the next space, parenthesis or quote. It is never empty, since its first
    // character is none of these.
    while (pos_ < text_.size() && !is_space(text_[pos_]) && text_[pos_] != '(' &&
           text_[pos_] != ')' && text_[pos_] != '"')
      t.text += text_[pos_++];
    return t;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Existing {
  std::string name, uri;
};

struct Parsed {
  std::vector<Existing> libs;
  std::size_t close = 0;  // where the root's closing parenthesis is
};

// Reads a library table: "(<root> ...)" and nothing after it but space.
// Each "(lib ...)" child gives its "(name ...)" and "(uri ...)".
Result<Parsed> parse(std::string_view text, Kind kind) {
  Lexer lex(text);
  Parsed out;
  auto tok = lex.next();
  if (!tok || tok->kind != Token::Open) return Error("it does not start with \"(\"");
  tok = lex.next();
  if (!tok || tok->kind != Token::Atom || tok->text != root_word(kind))
    return Error("it does not start with (" + std::string(root_word(kind)));

  // depth 1 is the root, 2 its children such as (lib ...) or (version 7), and 3 a lib's fields.
  // Deeper lists are passed over.
  std::size_t depth = 1;
  bool in_lib = false;    // inside a (lib ...) child of the root
  std::string field;      // the key of the depth-3 list being read
  bool first = false;     // the next token is the first of a list
  while (depth > 0) {
    tok = lex.next();
    if (!tok) return std::move(tok).error();
    switch (tok->kind) {
      case Token::End:
        return Error("it ends before its last \")\"");
      // continue skips the reset of `first` below, so the token after "(" is read as the head of
      // its list.
      case Token::Open:
        ++depth;
        first = true;
        if (depth == 3) field.clear();
        continue;
      case Token::Close:
        // Closing a depth-2 list ends the current lib. Closing a field list drops its key, so a
        // later atom is not taken as a value.
        if (depth == 2) in_lib = false;
        if (depth == 3) field.clear();
        if (--depth == 0) out.close = tok->at;
        break;
      case Token::Atom:
        // Only a depth-2 list headed by lib starts an entry; a lib without a name or uri list
        // keeps those empty.
        if (first && depth == 2 && tok->text == "lib") {
          in_lib = true;
          out.libs.emplace_back();
        } else if (first && depth == 3 && in_lib) {
          field = tok->text;
        } else if (!first && depth == 3 && in_lib && (field == "name" || field == "uri")) {
          (field == "name" ? out.libs.back().name : out.libs.back().uri) = tok->text;
          // For example, in (name "a" extra) only "a" is kept. A second (name ...) list in the
          // same lib would set the name again.
          field.clear();
        }
        break;
    }
    first = false;
  }
  tok = lex.next();
  if (!tok) return std::move(tok).error();
  // Anything but whitespace after the root's ")" rejects the text.
  if (tok->kind != Token::End) return Error("text follows its last \")\"");
  return out;
}

bool valid_nickname(std::string_view name) {
  // A nickname must be non-empty and hold no ':' and no control byte (below 0x20, or 0x7F).
  // Symbols name footprints as nickname:footprint.
  if (name.empty()) return false;
  for (char c : name)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string uri_of(std::string_view prefix, const Library& lib) {
  // For example, "${KIPRJMOD}" and "mylib.pretty" give "${KIPRJMOD}/mylib.pretty".
  return std::string(prefix) + "/" + lib.file;
}

}  // namespace

std::string_view table_file(Kind kind) {
  return kind == Kind::Symbols ? "sym-lib-table" : "fp-lib-table";
}

std::string entry(std::string_view nickname, std::string_view uri) {
  return "(lib (name " + quoted(nickname) + ")(type \"KiCad\")(uri " + quoted(uri) +
         ")(options \"\")(descr \"\"))";
}

Result<Merged> merge(std::string_view existing, Kind kind, const std::vector<Library>& libs,
                     std::string_view uri_prefix) {
  bool blank = true;
  // Empty or whitespace-only text counts as no table, so a fresh one is built instead of parsed.
  for (char c : existing) blank = blank && is_space(c);
  Parsed parsed;
  std::string text;
  if (blank) {
    text = "(" + std::string(root_word(kind)) + "\n  (version 7)\n)\n";
    // The fresh text ends in ")\n", so size() - 2 is the offset of its closing parenthesis.
    parsed.close = text.size() - 2;
  } else {
    auto p = parse(existing, kind);
    if (!p) return std::move(p).error();
    parsed = std::move(*p);
    text = existing;
  }

  Merged out;
  std::string added;
  for (const Library& lib : libs) {
    Outcome o = Outcome::Added;
    const std::string uri = uri_of(uri_prefix, lib);
    // Libraries of the other kind get no outcome, so outcomes holds one entry per library of this
    // kind, in order. merge_into_project counts on this.
    if (lib.kind != kind) continue;
    if (!valid_nickname(lib.nickname)) {
      o = Outcome::Invalid;
    } else {
      // The first existing entry with the nickname decides: the same uri gives Present, any other
      // uri gives Taken.
      for (const Existing& e : parsed.libs) {
        if (e.name != lib.nickname) continue;
        o = e.uri == uri ? Outcome::Present : Outcome::Taken;
        break;
      }
    }
    if (o == Outcome::Added) {
      added += "  " + entry(lib.nickname, uri) + "\n";
      // Recording each added library makes a later library with the same nickname in this call
      // come out Present or Taken instead of adding a duplicate.
      parsed.libs.push_back({lib.nickname, uri});
    }
    out.outcomes.push_back(o);
  }
  if (!added.empty()) {
    // Into the table's last line when that holds only its ")", else on a
    // line of its own before the ")".
    std::size_t at = parsed.close;
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
    // For example, in "(fp_lib_table (version 7))" the char before the close is ")", so a newline
    // goes first. In "...\n  )" the indentation is stepped over and the entries go in ahead of it.
    if (at == 0 || text[at - 1] != '\n') added.insert(0, "\n");
    text.insert(at, added);
    out.changed = true;
  }
  out.text = std::move(text);
  return out;
}

namespace {

bool is_project_folder(const std::string& dir) {
  // Only the folder's own entries are looked at. An error opening or reading the folder ends the
  // search with false.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() == ".kicad_pro" && it->is_regular_file(ec)) return true;
  }
  return false;
}

// Adds the libraries of one kind to the project table in `dir`; returns
// what to show.
std::string merge_into_project(const std::string& dir, Kind kind,
                               const std::vector<Library>& libs, std::string& errors) {
  const std::string path = pinmorph::join_path(dir, table_file(kind));
  const std::string shown = pinmorph::display_path(path);
  std::string existing;
  struct stat st;
  // lstat does not follow links, so a link named like the table is seen as a link.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      errors += "WARNING: " + shown + " is a symbolic link; it was not changed\n";
      return "";
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxTableBytes) {
      errors += "WARNING: " + shown + " is not a library table; it was not changed\n";
      return "";
    }
    auto text = pinmorph::read_file(path);
    if (!text) {
      errors += "WARNING: " + shown + ": " + text.error().alternate() + "; it was not changed\n";
      return "";
    }
    existing = std::move(*text);
  } else if (errno != ENOENT) {
    errors += "WARNING: " + shown + ": " + Error::os(errno).alternate() + "; it was not changed\n";
    return "";
  }

  auto merged = merge(existing, kind, libs, "${KIPRJMOD}");
  if (!merged) {
    errors += "WARNING: " + shown + " does not read as a library table (" +
              merged.error().message() + "); it was not changed\n";
    return "";
  }
  // The file is written only when an entry was added, so a table that already holds every library
  // keeps its bytes.
  if (merged->changed) {
    if (auto err = pinmorph::write_file(path, merged->text)) {
      errors += "WARNING: " + shown + ": " + err->alternate() + "; it was not changed\n";
      // Returning here shows no Added line when the write failed.
      return "";
    }
  }
  std::string added, present;
  // i walks merge's outcomes. Those exist only for libraries of this kind, so the same kind filter
  // keeps the two in step.
  std::size_t i = 0;
  for (const Library& lib : libs) {
    if (lib.kind != kind) continue;
    switch (merged->outcomes[i++]) {
      case Outcome::Added:
        added += (added.empty() ? "" : ", ") + lib.nickname;
        break;
      case Outcome::Present:
        present += (present.empty() ? "" : ", ") + lib.nickname;
        break;
      case Outcome::Taken:
        errors += "WARNING: " + shown + " already names another library " + lib.nickname +
                  "; " + lib.file + " was not added (convert with another --name, or rename "
                  "the table's entry)\n";
        break;
      case Outcome::Invalid:
        errors += "WARNING: " + lib.nickname + " cannot name a KiCad library; " + lib.file +
                  " was not added to " + shown + "\n";
        break;
    }
  }
  std::string out;
  if (!added.empty()) out += "Added to " + shown + ": " + added + "\n";
  if (!present.empty()) out += "Already in " + shown + ": " + present + "\n";
  return out;
}

}  // namespace

std::string register_libraries(const std::string& dir, const std::vector<Library>& libs,
                               std::string& errors) {
  if (libs.empty()) return "";
  std::string out;
  // In a project folder the tables themselves change, one pass per kind that has a library.
  if (is_project_folder(dir)) {
    for (Kind kind : {Kind::Symbols, Kind::Footprints}) {
      bool any = false;
      for (const Library& lib : libs) any = any || lib.kind == kind;
      if (any) out += merge_into_project(dir, kind, libs, errors);
    }
    return out;
  }

  std::error_code ec;
  // An empty dir means the current folder. If the path cannot be made absolute, dir is used as
  // given.
  std::filesystem::path abs = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
  const std::string prefix =
      ec ? dir : pinmorph::display_path(abs.lexically_normal().generic_string());
  // Trailing slashes are dropped but a lone "/" stays, so "/a/b/" with "mylib.pretty" gives
  // "/a/b/mylib.pretty".
  std::string_view trimmed = prefix;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  for (Kind kind : {Kind::Symbols, Kind::Footprints}) {
    std::string lines;
    // Libraries with an invalid nickname are left out of the lines without a warning.
    for (const Library& lib : libs)
      if (lib.kind == kind && valid_nickname(lib.nickname))
        lines += "  " + entry(lib.nickname, uri_of(trimmed, lib)) + "\n";
    if (lines.empty()) continue;
    // The first kind with lines opens the message and the second continues it, so both tables
    // appear in one sentence.
    out += out.empty() ? "To use them in KiCad, add to its " : "and to its ";
    out += std::string(table_file(kind)) + ":\n" + lines;
  }
  return out;
}

}  // namespace lib_tables
