#pragma once
// Programs by name. The built-in programs are made on first use of the cache with a
// current GL context; programs added under a name in use replace the old one.
#include <string>
#include <unordered_map>

#include "engine/render/gl_program.h"

namespace engine {

class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    // Drops every program (and the shared program states); the next getInstance rebuilds.
    static void destroyInstance();

    GLProgram* getGLProgram(const std::string& key) const;
    GLProgram* getProgram(const std::string& key) const { return getGLProgram(key); }
    void addGLProgram(GLProgram* program, const std::string& key);
    void removeGLProgram(const std::string& key);
    // Adds the built-in programs that are not cached yet.
    void loadDefaultGLPrograms();
    // Rebuilds the built-in programs in place (the objects stay, so states keep them).
    void reloadDefaultGLPrograms();
    // Called by GLContext once a new context is current.
    static void contextCreated();

    // Sources of the built-in programs, for programs that reuse one half.
    static const char* positionTextureColorNoMVPVert();
    static const char* positionTextureColorVert();
    static const char* positionTextureColorFrag();
    static const char* grayscaleFrag();

    ~GLProgramCache();

private:
    GLProgramCache() = default;
    static bool buildBuiltin(GLProgram* program, const char* name, const char* vert, const char* frag);
    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace engine
