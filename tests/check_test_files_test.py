#!/usr/bin/env python3
"""The batch check on small trees of its own: each fault planted in a pair of
test files, far apart in the order of names, must fail it with the fault
named; what is no fault must pass."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).with_name("check_test_files.py")

# A file that is no fault beside one that defines none of its names: they
# appear again only inside functions, classes, comments and strings.
NEIGHBOUR = r'''// samples_of(int) KernelsLimit using namespace audio_test;
#include "fixture.h"

namespace {

std::string regions_text() { return "a@0+1 "; }

int own_helper(int x) {
    using namespace std::chrono;
    int regions_text = x;
    return regions_text;
}

class NeighbourTest : public ::testing::Test {
protected:
    std::string samples_of(int n) { return std::string(n, 'x'); }
};

struct Shown {};
void PrintTo(const Shown&, std::ostream*) {}

TEST_F(NeighbourTest, Names) {
    const char* lua = R"lua(
function regions_text() end
#define LONG_TEXT
)lua";
    EXPECT_STREQ("using namespace audio_test;", lua);
}

}  // namespace
'''

CASES = [
    # (what, the other file's text, the fault's words or None)
    ("no fault", r'''
namespace {
std::string z_helper() { return "#define X"; }
struct Case { int a; };
const Case z_cases[] = {{1}, {2}};
void PrintTo(const Case&, std::ostream*) {}
}  // namespace
#define LOCAL_MACRO(x) \
    (x + 1)
int used() { return LOCAL_MACRO(1); }
#undef LOCAL_MACRO
''', None),
    ("the same helper in two files", r'''
std::string regions_text() { return ""; }
''', "'regions_text' is defined in 2 test files"),
    ("the same helper, once in an anonymous namespace", r'''
namespace {
int own_helper(int x) { return x; }
}  // namespace
''', "'own_helper' is defined in 2 test files"),
    ("an overload with other parameters", r'''
namespace {
std::vector<int16_t> samples_of(const Sound& sound) {
    return {};
}
}  // namespace
namespace more {
int own_helper(const std::string& s, int n = 2) { return n; }
}
''', "'own_helper' is defined in 2 test files"),
    ("a template of the same name", r'''
template <typename T>
T own_helper(T x) { return x; }
''', "'own_helper' is defined in 2 test files"),
    ("a type of the same name", r'''
namespace {
struct NeighbourTest : ::testing::Test {};
}
''', "'NeighbourTest' is defined in 2 test files"),
    ("a table of the same name", r'''
const Shown Shown_cases[] = {};
struct Named {} own_helper;
''', "'own_helper' is defined in 2 test files"),
    ("an alias of the same name", r'''
using Shown = std::vector<std::string>;
''', "'Shown' is defined in 2 test files"),
    ("a using-declaration of the same name", r'''
using png_bomb::own_helper;
''', "'own_helper' is defined in 2 test files"),
    ("a using-directive at file scope", r'''
#include "audio_fixture.h"
using namespace audio_test;
''', "'using namespace' at namespace scope"),
    ("a using-directive in an anonymous namespace", r'''
namespace {
using namespace audio_test;
}
''', "'using namespace' at namespace scope"),
    ("a macro left defined", r'''
#define FILL_LUA_HEAP "local t"
const char* z_script = FILL_LUA_HEAP;
''', "macro FILL_LUA_HEAP is still defined"),
    ("a macro over several lines left defined", r'''
#define LONG_TEXT(unit) \
    "local s = " unit
#define OTHER 1
#undef OTHER
''', "macro LONG_TEXT is still defined"),
]


def run_check(folder):
    done = subprocess.run([sys.executable, str(CHECK), str(folder)], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    failures = []
    for what, text, fault in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp)
            (folder / "a_neighbour_test.cpp").write_text(NEIGHBOUR)
            (folder / "z_other_test.cpp").write_text(text)
            status, output = run_check(folder)
            if fault is None and status != 0:
                failures.append(f"{what}: the check failed:\n{output}")
            elif fault is not None and (status != 1 or fault not in output):
                failures.append(f"{what}: expected a failure naming \"{fault}\", got status {status}:\n{output}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} planted trees judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
