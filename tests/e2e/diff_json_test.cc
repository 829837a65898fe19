// --json: every line of the output is one JSON object; a small applier
// rebuilds the new file from the old file and the hunks, byte for byte, on
// generated pairs (invalid UTF-8, missing final newlines included) and on
// trees; notices and statuses in a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/run.h"

namespace {

// Reads JSON Lines on standard input; for each "different" pair with hunks,
// rebuilds the new file from the old one and checks it against the new
// file on disk. Prints one word per pair; exits 1 on the first mismatch.
char const applier[] = R"PY(
import base64, json, os, sys
def read(path):
    # An absent side (-N) reads as empty.
    return open(path, 'rb').read() if os.path.exists(path) else b''
def text(obj, key):
    if key in obj: return obj[key].encode('utf-8')
    return base64.b64decode(obj[key + '_base64'])
for raw in sys.stdin.buffer:
    obj = json.loads(raw)
    if obj.get('status') != 'different' or 'hunks' not in obj:
        print(obj.get('status')); continue
    old_path, new_path = text(obj['old'], 'path'), text(obj['new'], 'path')
    old = read(old_path).splitlines(keepends=True)
    out, next_line = [], 0
    for h in obj['hunks']:
        start = h['old_start'] - (0 if h['old_count'] == 0 else 1)
        out.extend(old[next_line:start]); next_line = start
        seen_old = seen_new = 0
        for l in h['lines']:
            body = text(l, 'text') + (b'\n' if l['newline'] else b'')
            if l['op'] in ' -':
                if old[next_line].rstrip(b'\n') != body.rstrip(b'\n'):
                    sys.exit('context mismatch in %r' % old_path)
                next_line += 1; seen_old += 1
            if l['op'] in ' +':
                out.append(body); seen_new += 1
        if (seen_old, seen_new) != (h['old_count'], h['new_count']):
            sys.exit('counts mismatch in %r' % old_path)
    out.extend(old[next_line:])
    if b''.join(out) != read(new_path):
        sys.exit('rebuilt file differs: %r' % new_path)
    print('rebuilt')
)PY";

// What the two processes of one pair left behind: diff itself, and the applier that was fed diff's
// standard output. A test can so tell a wrong status or message of diff from output that doesn't
// rebuild the file.
struct json_run {
  run_result diff;
  run_result check;
};

// Runs diff to its end, then hands its whole standard output to the applier. Both run in DIR,
// because the paths in the objects are relative and the applier opens them as they stand. The
// caller must have written applier.py there first.
json_run run_json(scratch_dir const &dir, std::vector<std::string> const &args) {
  json_run r;
  run_options o;
  o.args = args;
  o.cwd = dir.path();
  o.argv0 = "diff";
  // The C locale keeps system messages in English, as the expected error texts need them.
  o.env = {"LC_ALL=C"};
  r.diff = run_program("diff", o);
  run_options p;
  p.args = {dir / "applier.py"};
  p.stdin_data = r.diff.out;
  p.cwd = dir.path();
  r.check = run_program("/usr/bin/python3", p);
  return r;
}

class DiffJson : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so without Python each test of the fixture
  // is reported as skipped, not failed.
  void SetUp() override {
    if (!file_exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  }
};

TEST_F(DiffJson, HunksRebuildTheNewFileOfGeneratedPairs) {
  std::vector<pair_recipe> recipes = standard_pairs();
  for (pair_recipe const &recipe : recipes) {
    scratch_dir dir;
    dir.write("applier.py", applier);
    generated_pair pair = generate_pair(recipe);
    dir.write("old", pair.file0);
    dir.write("new", pair.file1);
    for (char const *extra : {"-U3", "-U0", "-U1", "--diff-algorithm=histogram"}) {
      SCOPED_TRACE(std::string(recipe.name) + " " + extra);
      json_run r = run_json(dir, {"--json", extra, "old", "new"});
      EXPECT_EQ(r.diff.err, "");
      // Equal files print no object without -s, so the applier reads nothing and prints nothing; a
      // differing pair gives one object and one "rebuilt".
      ASSERT_EQ(r.diff.status, pair.file0 == pair.file1 ? 0 : 1);
      EXPECT_EQ(r.check.err, "");
      EXPECT_EQ(r.check.out, pair.file0 == pair.file1 ? "" : "rebuilt\n");
    }
  }
}

TEST_F(DiffJson, InvalidUtf8AndMissingNewlinesRoundTrip) {
  // Each pair differs, so status 1 and a single "rebuilt" hold for the whole table. For "a\nb"
  // against "a\nb\n" the removed and the added "b" have the same text, and the newline flag alone
  // tells them apart. A surrogate form must come as base64: as plain text, the applier's strict
  // encode would raise and leave a traceback in check.err.
  struct {
    char const *name;
    std::string old_text, new_text;
  } const cases[] = {
      {"invalid UTF-8 lines", "a\n\xff\xfe\nb\n", "a\n\xc3\x28\nb\nc\n"},
      {"valid UTF-8 and control bytes", "caf\xc3\xa9\n\t\"q\"\\\n", "caf\xc3\xa9!\n\x01\x7f\n"},
      {"overlong and surrogate forms", "\xc0\xaf\n\xed\xa0\x80\n", "x\n"},
      {"no final newline on the old side", "a\nb", "a\nb\n"},
      {"no final newline on the new side", "a\nb\n", "a\nc"},
      {"no final newline on either", "a\n\xff", "a\n\xfe"},
      {"carriage returns", "a\r\nb\r\n", "a\r\nc\r\n"},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    dir.write("applier.py", applier);
    dir.write("old", c.old_text);
    dir.write("new", c.new_text);
    json_run r = run_json(dir, {"--json", "old", "new"});
    EXPECT_EQ(r.diff.status, 1) << c.name;
    EXPECT_EQ(r.check.err, "") << c.name << "\n" << r.diff.out;
    EXPECT_EQ(r.check.out, "rebuilt\n") << c.name;
  }
}

TEST_F(DiffJson, TreesNamesAndNotices) {
  scratch_dir dir;
  dir.write("applier.py", applier);
  dir.write("a/same", "1\n");
  dir.write("b/same", "1\n");
  dir.write("a/text", "1\n2\n3\n");
  dir.write("b/text", "1\n3\n4\n");
  // The explicit length is needed: a string built from the bare literal would end at the zero byte
  // and be empty. That byte is what makes the pair binary.
  dir.write("a/bin", std::string("\0x", 2));
  dir.write("b/bin", std::string("\0y", 2));
  dir.write("a/gone", "g\n");
  // A name that isn't valid UTF-8 must be given as name_base64: the bytes 6e 65 77 ff become
  // "bmV3" and "/w==".
  dir.write("b/new\xff", "n\n");
  dir.write("a/sub/deep", "d\n");
  dir.write("b/sub/deep", "e\n");
  json_run r = run_json(dir, {"--json", "-rs", "a", "b"});
  // The status is 2 though no object reports an error: it comes from the binary pair. Differing
  // text and one-sided files alone give 1, as in EveryLineParsesAsJson.
  EXPECT_EQ(r.diff.status, 2);
  // The entries of both directories come merged in one order by name, and sub shows up only
  // through the file in it. In the hunk of "text", two context lines and one removal make
  // old_count 3, and the same context with one addition makes new_count 3.
  EXPECT_EQ(
      r.diff.out,
      "{\"old\": {\"path\": \"a/bin\"}, \"new\": {\"path\": \"b/bin\"}, \"status\": \"binary\"}\n"
      "{\"status\": \"only\", \"side\": \"old\", \"directory\": \"a\", \"name\": \"gone\"}\n"
      "{\"status\": \"only\", \"side\": \"new\", \"directory\": \"b\", \"name_base64\": "
      "\"bmV3/w==\"}\n"
      "{\"old\": {\"path\": \"a/same\"}, \"new\": {\"path\": \"b/same\"}, \"status\": \"same\"}\n"
      "{\"old\": {\"path\": \"a/sub/deep\"}, \"new\": {\"path\": \"b/sub/deep\"}, \"status\": "
      "\"different\", \"hunks\": [{\"old_start\": 1, \"old_count\": 1, \"new_start\": 1, "
      "\"new_count\": 1, \"lines\": [{\"op\": \"-\", \"text\": \"d\", \"newline\": true}, "
      "{\"op\": \"+\", \"text\": \"e\", \"newline\": true}]}]}\n"
      "{\"old\": {\"path\": \"a/text\"}, \"new\": {\"path\": \"b/text\"}, \"status\": "
      "\"different\", \"hunks\": [{\"old_start\": 1, \"old_count\": 3, \"new_start\": 1, "
      "\"new_count\": 3, \"lines\": [{\"op\": \" \", \"text\": \"1\", \"newline\": true}, "
      "{\"op\": \"-\", \"text\": \"2\", \"newline\": true}, {\"op\": \" \", \"text\": \"3\", "
      "\"newline\": true}, {\"op\": \"+\", \"text\": \"4\", \"newline\": true}]}]}\n");
  EXPECT_EQ(r.check.err, "");

  // With -N the one-sided files are pairs with an empty side, rebuilt too;
  // brief mode gives the status without hunks; a missing operand is an
  // error object and its message.
  json_run n = run_json(dir, {"--json", "-rN", "a", "b"});
  EXPECT_EQ(n.check.err, "");
  // Five words for six names: without -s the equal pair is silent. The four rebuilt ones are gone,
  // new\xff, sub/deep and text; the applier reads the absent side of the first two as empty.
  EXPECT_EQ(n.check.out, "binary\nrebuilt\nrebuilt\nrebuilt\nrebuilt\n");
  json_run q = run_json(dir, {"--json", "-q", "a/text", "b/text"});
  EXPECT_EQ(q.diff.out,
            "{\"old\": {\"path\": \"a/text\"}, \"new\": {\"path\": \"b/text\"}, \"status\": "
            "\"different\"}\n");
  EXPECT_EQ(q.diff.status, 1);
  // The failure is reported twice, as an object on standard output and as the usual message on
  // standard error, so a reader of the objects alone still learns of it.
  json_run e = run_json(dir, {"--json", "a/text", "missing"});
  EXPECT_EQ(e.diff.out,
            "{\"status\": \"error\", \"path\": \"missing\", \"message\": \"No such file or "
            "directory\"}\n");
  EXPECT_EQ(e.diff.err, "diff: missing: No such file or directory\n");
  EXPECT_EQ(e.diff.status, 2);
}

// Checks the syntax with parsers that know nothing of the applier, one process for each line, so
// an object broken over two lines would fail.
TEST_F(DiffJson, EveryLineParsesAsJson) {
  scratch_dir dir;
  dir.write("applier.py", applier);
  // Bytes that can't stand raw in a JSON string: invalid UTF-8, a quote and a backslash, a control
  // character. The middle line is equal on both sides and so passes through as context.
  dir.write("a/x", "\xff\n\"\\\n\x01\n");
  dir.write("b/x", "\xfe\n\"\\\n\x02\n");
  dir.write("b/y", "y\n");
  run_options o;
  o.args = {"--json", "-r", "a", "b"};
  o.cwd = dir.path();
  run_result d = run_program("diff", o);
  ASSERT_EQ(d.status, 1);
  size_t start = 0;
  while (start < d.out.size()) {
    size_t end = d.out.find('\n', start);
    run_options p;
    p.args = {"-m", "json.tool"};
    // The count takes in the newline: for a first line "{}\n", start is 0 and end is 2, so three
    // bytes are passed on and the next line starts at 3.
    p.stdin_data = d.out.substr(start, end - start + 1);
    run_result parsed = run_program("/usr/bin/python3", p);
    EXPECT_EQ(parsed.status, 0) << p.stdin_data << parsed.err;
    // jq is a second opinion where installed. With -e it also fails on a null or false result, so
    // exit status 0 means that a real value was read.
    if (file_exists("/usr/bin/jq")) {
      run_options j;
      j.args = {"-e", "."};
      j.stdin_data = p.stdin_data;
      EXPECT_EQ(run_program("/usr/bin/jq", j).status, 0) << p.stdin_data;
    }
    start = end + 1;
  }
}

}  // namespace
