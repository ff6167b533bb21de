// Lua's compiler behind a plain C interface, so the C++ side needs no Lua headers (whose
// macros are full of C casts).
#ifndef BENCH_LUA_COMPILE_H
#define BENCH_LUA_COMPILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LuaCompiler LuaCompiler;

LuaCompiler* luaCompilerOpen(void);
void luaCompilerClose(LuaCompiler* compiler);
// Compiles text (mode "t") to a function without running it and drops the function: 0 on
// success, else copies Lua's message into message.
int luaCompilerCompile(LuaCompiler* compiler, const char* text, size_t length, char* message,
                       size_t messageSize);
// Full garbage collection, for running outside the timed region.
void luaCompilerCollect(LuaCompiler* compiler);

#ifdef __cplusplus
}
#endif

#endif
