#pragma once
// The process-wide registry of named textures, and the skeletal runtime's atlas page loader
// that consults it before it loads a page image from a file.
//
// The registry holds no reference: whoever registers a texture keeps it alive until it
// removes it. It is filled on the main thread; the preloader's workers read it through the
// page loader, so every access is guarded by one mutex.
#include <string>

#include "engine/base/ref.h"
#include "engine/image/texture2d.h"
#include "engine/skeleton/atlas.h"

// Inserts when the name is absent; an existing entry stays.
void _addSlotAttachmentTexture(const std::string& name, engine::Texture2D* texture);
// The texture, or null.
engine::Texture2D* _getSlotAttachmentTexture(const std::string& name);
void _removeSlotAttachmentTexture(const std::string& name);
void _clearSlotAttachmentTexture();

namespace KQSkeletonPageLoader {

// The registry's texture under name, retained while the registry's lock is held, so a
// worker never takes a reference to a texture that is going away.
engine::RefPtr<engine::Texture2D> retainRegisteredTexture(const std::string& name);

// The page's texture: the registry's under the page name, else the texture cache's. On the
// main thread a page missing from the cache is loaded from path; off it the cache is only
// looked up (textures are made on the main thread) and a missing page fails with a log line.
// The page keeps a reference; its size becomes the texture's pixel size.
bool loadPage(engine::skel::AtlasPage& page, const std::string& path);

engine::skel::AtlasTextureLoader loader();

// Makes loader() the runtime's default page loader; once per process, any thread.
void install();

}  // namespace KQSkeletonPageLoader
