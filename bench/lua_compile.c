/*
 * Each handle owns one Lua state from open to close; compile leaves its stack empty, so calls can
 * repeat on one handle, and only close accepts null.
 */
#include "lua_compile.h"

#include <stdio.h>
#include <stdlib.h>

#include <lauxlib.h>
#include <lua.h>

struct LuaCompiler {
    lua_State* state;
};

LuaCompiler* luaCompilerOpen(void) {
    LuaCompiler* compiler = malloc(sizeof *compiler);
    if (compiler == NULL) return NULL;
    /* No standard libraries: compiling needs none, and an empty state keeps the collector's
       work to the chunk itself. */
    compiler->state = luaL_newstate();
    if (compiler->state == NULL) {
        free(compiler);
        return NULL;
    }
    return compiler;
}

void luaCompilerClose(LuaCompiler* compiler) {
    if (compiler == NULL) return;
    lua_close(compiler->state);
    free(compiler);
}

int luaCompilerCompile(LuaCompiler* compiler, const char* text, size_t length, char* message,
                       size_t messageSize) {
    lua_State* L = compiler->state;
    /* The "=" makes Lua messages show the name as plain "generated". */
    const int status = luaL_loadbufferx(L, text, length, "=generated", "t");
    if (status != LUA_OK) {
        const char* error = lua_tostring(L, -1);
        /* Copied before the stack is cleared, since Lua owns the string; longer messages are cut
           to messageSize. */
        snprintf(message, messageSize, "%s", error != NULL ? error : "(no message)");
    }
    /* Drops the function or error message, leaving it for the collector. */
    lua_settop(L, 0);
    return status;
}

void luaCompilerCollect(LuaCompiler* compiler) { lua_gc(compiler->state, LUA_GCCOLLECT, 0); }
