// The Lua texts of the sandbox: the prelude, the wrapper snippets that run
// between registrations, and the closing snippet.
#pragma once

extern const char* const prelude_text;
extern const char* const print_snippet;
extern const char* const watch_snippet;
extern const char* const unwatch_snippet;
extern const char* const askfile_snippet;
extern const char* const closing_snippet;
