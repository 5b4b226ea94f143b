/*
 * Turns skeleton JSON text into a SkeletonData, or into null with an error message. The text is
 * parsed to a cJSON tree, and a Reader walks it in dependency order: bones, slots, skins, linked
 * meshes, events, animations. Later stages resolve names through what earlier ones stored, so that
 * order must hold. A reading method that fails stores one message and returns false, which its
 * callers pass straight up. Unknown attachment and timeline kinds are logged and skipped instead,
 * so a file that uses them can still load.
 */
#include "engine/skeleton/skeleton_json.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <cmath>

#include "engine/base/log.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/file_read.h"
#include "engine/io/json.h"
#include "engine/skeleton/skin.h"

namespace engine {
namespace skel {

namespace {

// Frees the whole tree when the owner goes out of scope. The reader copies strings into
// std::string, so the finished data doesn't point into the tree.
struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Gives null for a missing key and also when the parent is null or not an object. The cJSON type
// checks accept null, so the typed getters below need no checks of their own.
const cJSON* child(const cJSON* object, const char* key) {
    return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, key) : nullptr;
}

// Clamps before narrowing, because converting a double outside the float range is undefined. 1e50
// becomes FLT_MAX, and infinities and NaN become 0.
float toFloat(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<float>(std::max(-static_cast<double>(FLT_MAX), std::min(static_cast<double>(FLT_MAX), v)));
}

// Same clamping for int, and the cast then cuts off the fraction: 3.7 gives 3 and 1e12 gives
// INT_MAX.
int toInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::max(static_cast<double>(INT_MIN), std::min(static_cast<double>(INT_MAX), v)));
}

// A value of the wrong type counts as missing: "12" in quotes gives the default, without an error.
// The other typed getters follow the same rule.
float numberOf(const cJSON* object, const char* key, float def) {
    const cJSON* item = child(object, key);
    return cJSON_IsNumber(item) ? toFloat(item->valuedouble) : def;
}

int intOf(const cJSON* object, const char* key, int def) {
    const cJSON* item = child(object, key);
    return cJSON_IsNumber(item) ? toInt(item->valuedouble) : def;
}

std::string stringOf(const cJSON* object, const char* key, const std::string& def) {
    const cJSON* item = child(object, key);
    if (cJSON_IsString(item) && item->valuestring) return item->valuestring;
    return def;
}

// Only JSON true and false count; a number such as 1 gives the default.
bool boolOf(const cJSON* object, const char* key, bool def) {
    const cJSON* item = child(object, key);
    if (cJSON_IsTrue(item)) return true;
    if (cJSON_IsFalse(item)) return false;
    return def;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" (or "RRGGBB"); anything else gives white and a log line.
Color4F colorOf(const cJSON* object, const char* key, const char* where) {
    const cJSON* item = child(object, key);
    // A missing colour is normal and gives the default colour silently; only a value that is
    // present but malformed is logged.
    if (!item) return Color4F();
    const char* s = cJSON_IsString(item) ? item->valuestring : nullptr;
    size_t n = s ? std::strlen(s) : 0;
    // Alpha starts at 1 and keeps that value when the text has only six digits.
    float channel[4] = {1, 1, 1, 1};
    bool ok = n == 8 || n == 6;
    // Each pair of digits fills one channel. The length is 6 or 8 here, so s[i + 1] is inside the
    // text. "FF8000FF" gives 1, 128/255 (about 0.502), 0 and 1.
    for (size_t i = 0; ok && i < n; i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        else channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    if (!ok) {
        logf(LogLevel::Debug, "engine", "skeleton JSON: %s: bad colour, white used", where);
        return Color4F();
    }
    return Color4F(channel[0], channel[1], channel[2], channel[3]);
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Holds the half-built data of a single read. Use a new Reader for each document: read() moves the
// data out at the end, and the pending links and the error text are not reset between calls.
class Reader {
public:
    Reader(AttachmentLoader& loader, float scale) : _loader(loader), _scale(scale) {}

    std::unique_ptr<SkeletonData> read(const cJSON* root) {
        _data = std::make_unique<SkeletonData>();
        if (!cJSON_IsObject(root)) return fail("the top level is not an object");
        if (const cJSON* s = child(root, "skeleton")) {
            _data->hash = stringOf(s, "hash", "");
            _data->version = stringOf(s, "spine", "");
            // Width and height stay in file units; the scale is not applied to them.
            _data->width = numberOf(s, "width", 0);
            _data->height = numberOf(s, "height", 0);
        }
        if (!readBones(child(root, "bones")) || !readSlots(child(root, "slots"))) return nullptr;
        // The size of a missing entry is 0, so only files that really contain constraints are
        // logged.
        for (const char* key : {"ik", "transform", "path"}) {
            const cJSON* c = child(root, key);
            if (cJSON_GetArraySize(c) > 0)
                logf(LogLevel::Debug, "engine", "skeleton JSON: %s constraints are not supported; ignored", key);
        }
        // Links are resolved only after every skin is read, because a linked mesh may name a
        // parent in a skin that comes later in the file.
        if (!readSkins(child(root, "skins")) || !resolveLinkedMeshes()) return nullptr;
        if (!readEvents(child(root, "events")) || !readAnimations(child(root, "animations"))) return nullptr;
        // Ownership goes to the caller only here. After a failure the partial data stays in the
        // Reader and is destroyed with it.
        return std::move(_data);
    }

    const std::string& error() const { return _error; }

private:
    // A linked mesh whose parent is still to be found. The mesh pointer doesn't own anything: the
    // attachment is handed to its skin, and moving the unique_ptr leaves the object at the same
    // address.
    struct LinkedMesh {
        MeshAttachment* mesh;
        int slotIndex;
        std::string skin, parent, where;
    };

    // For read() itself: the returned null converts to its empty unique_ptr result.
    std::nullptr_t fail(const std::string& message) {
        _error = message;
        return nullptr;
    }

    // For the bool methods, so that storing the message and giving up fit in one return statement.
    bool failed(const std::string& message) {
        _error = message;
        return false;
    }

    bool readBones(const cJSON* bones) {
        // A missing section is accepted and leaves the list empty; a section of the wrong type is
        // an error.
        if (!bones) return true;
        if (!cJSON_IsArray(bones)) return failed("bones is not an array");
        const cJSON* map;
        cJSON_ArrayForEach(map, bones) {
            auto bone = std::make_unique<BoneData>();
            // The index is the position the bone will take in the vector. Lookups by name and the
            // bone numbers in weighted vertices both depend on this.
            bone->index = static_cast<int>(_data->bones.size());
            bone->name = stringOf(map, "name", "");
            if (bone->name.empty()) return failed("bone " + std::to_string(bone->index) + " has no name");
            std::string parent = stringOf(map, "parent", "");
            if (!parent.empty()) {
                // Only bones already read can be found, so a parent must stand earlier in the
                // array than its children. This makes the bone list parent-first.
                bone->parent = _data->findBone(parent);
                if (!bone->parent) return failed("bone " + quoted(bone->name) + ": parent bone not found: " + quoted(parent));
            }
            // Lengths and positions take the load scale; angles and scale factors are independent
            // of units and stay as written.
            bone->length = numberOf(map, "length", 0) * _scale;
            bone->x = numberOf(map, "x", 0) * _scale;
            bone->y = numberOf(map, "y", 0) * _scale;
            bone->rotation = numberOf(map, "rotation", 0);
            bone->scaleX = numberOf(map, "scaleX", 1);
            bone->scaleY = numberOf(map, "scaleY", 1);
            bone->shearX = numberOf(map, "shearX", 0);
            bone->shearY = numberOf(map, "shearY", 0);
            bone->inheritScale = boolOf(map, "inheritScale", true);
            bone->inheritRotation = boolOf(map, "inheritRotation", true);
            // The mode is applied after the two separate flags and can only switch inheritance
            // off. With "inheritScale" false and mode "normal", the scale is still not inherited.
            std::string mode = stringOf(map, "transform", "normal");
            if (mode == "onlyTranslation") {
                bone->inheritRotation = bone->inheritScale = false;
            } else if (mode == "noRotationOrReflection") {
                bone->inheritRotation = false;
            } else if (mode == "noScale" || mode == "noScaleOrReflection") {
                bone->inheritScale = false;
            }
            // emplace keeps an existing entry, so with duplicate names the lookup finds the first
            // bone, although both are stored.
            _data->boneIndex.emplace(bone->name, bone->index);
            _data->bones.push_back(std::move(bone));
        }
        return true;
    }

    bool readSlots(const cJSON* slots) {
        if (!slots) return true;
        if (!cJSON_IsArray(slots)) return failed("slots is not an array");
        const cJSON* map;
        cJSON_ArrayForEach(map, slots) {
            auto slot = std::make_unique<SlotData>();
            slot->index = static_cast<int>(_data->slots.size());
            slot->name = stringOf(map, "name", "");
            if (slot->name.empty()) return failed("slot " + std::to_string(slot->index) + " has no name");
            std::string bone = stringOf(map, "bone", "");
            // A slot can't exist without a bone, so an unknown bone name ends the load rather than
            // leaving a null pointer.
            slot->boneData = _data->findBone(bone);
            if (!slot->boneData) return failed("slot " + quoted(slot->name) + ": bone not found: " + quoted(bone));
            slot->color = colorOf(map, "color", slot->name.c_str());
            slot->attachmentName = stringOf(map, "attachment", "");
            // An unknown blend name is not reported; the slot keeps BlendMode::Normal.
            std::string blend = stringOf(map, "blend", "normal");
            if (blend == "additive") slot->blendMode = BlendMode::Additive;
            else if (blend == "multiply") slot->blendMode = BlendMode::Multiply;
            else if (blend == "screen") slot->blendMode = BlendMode::Screen;
            _data->slotIndex.emplace(slot->name, slot->index);
            _data->slots.push_back(std::move(slot));
        }
        return true;
    }

    bool readSkins(const cJSON* skins) {
        if (!skins) return true;
        if (!cJSON_IsObject(skins)) return failed("skins is not an object keyed by skin name");
        const cJSON* skinMap;
        cJSON_ArrayForEach(skinMap, skins) {
            std::string skinName = skinMap->string ? skinMap->string : "";
            auto skin = std::make_unique<Skin>(skinName);
            const cJSON* slotMap;
            // The JSON nests skin, slot, then attachment entry. Iterating over an object visits
            // its members, and each member's string holds its key.
            cJSON_ArrayForEach(slotMap, skinMap) {
                std::string slotName = slotMap->string ? slotMap->string : "";
                int slotIndex = _data->findSlotIndex(slotName);
                if (slotIndex < 0) return failed("skin " + quoted(skinName) + ": slot not found: " + quoted(slotName));
                const cJSON* attachmentMap;
                cJSON_ArrayForEach(attachmentMap, slotMap) {
                    // The key that slots and timelines look up. It can differ from the
                    // attachment's own name, which is read later.
                    std::string entryName = attachmentMap->string ? attachmentMap->string : "";
                    std::string where = "skin " + quoted(skinName) + ", slot " + quoted(slotName) + ", attachment " + quoted(entryName);
                    if (skin->getAttachment(slotIndex, entryName)) {
                        // Like every key lookup in these files, the first of duplicate keys wins.
                        logf(LogLevel::Debug, "engine", "skeleton JSON: %s: duplicate; skipped", where.c_str());
                        continue;
                    }
                    std::unique_ptr<Attachment> attachment;
                    if (!readAttachment(attachmentMap, *skin, slotIndex, entryName, where, attachment)) return false;
                    // A successful read may still leave the pointer empty, when the type is
                    // unknown or the loader declined without an error. Such an entry is left out
                    // of the skin.
                    if (attachment) skin->addAttachment(slotIndex, entryName, std::move(attachment));
                }
            }
            // Taken before the move below. The pointer stays valid because the vector owns the
            // skin through a unique_ptr and never moves the skin itself.
            if (skinName == "default") _data->defaultSkin = skin.get();
            _data->skins.push_back(std::move(skin));
        }
        return true;
    }

    bool readFloats(const cJSON* array, std::vector<float>& out, float scale, const std::string& where, const char* what) {
        out.clear();
        // A missing array gives an empty list and success; callers decide through their size
        // checks whether that is acceptable.
        if (!array) return true;
        if (!cJSON_IsArray(array)) return failed(where + ": " + what + " is not an array");
        out.reserve(static_cast<size_t>(cJSON_GetArraySize(array)));
        const cJSON* item;
        cJSON_ArrayForEach(item, array) {
            if (!cJSON_IsNumber(item)) return failed(where + ": " + what + " holds a non-number");
            out.push_back(toFloat(item->valuedouble) * scale);
        }
        return true;
    }

    // Fills a vertex attachment from raw values: plain (x, y) pairs, or weighted records
    // (bone count, then bone index, x, y, weight per bone) for vertexCount vertices.
    bool readVertices(const std::vector<float>& raw, int vertexCount, bool weighted, VertexAttachment& out,
                      const std::string& where) {
        // Counts floats, not vertices: 4 vertices give 8. SkeletonBounds sizes its polygons with
        // this value.
        out.worldVerticesLength = vertexCount * 2;
        out.bones.clear();
        out.vertices.clear();
        if (!weighted) {
            if (raw.size() != static_cast<size_t>(vertexCount) * 2) return failed(where + ": vertex count does not match");
            out.vertices.reserve(raw.size());
            for (float v : raw) out.vertices.push_back(v * _scale);
            return true;
        }
        // With scale 2, the single vertex {2, 0, 5, 6, 0.5, 1, 7, 8, 0.5} puts {2, 0, 1} in bones
        // and {10, 12, 0.5, 14, 16, 0.5} in vertices. The bone list holds a count before each
        // group of indices, so the two lists must be walked together.
        size_t i = 0, boneCount = _data->bones.size();
        for (int v = 0; v < vertexCount; ++v) {
            if (i >= raw.size()) return failed(where + ": weighted vertices end early");
            float countValue = raw[i++];
            // Checks that the whole record fits before reading it. Dividing the rest by 4 avoids a
            // multiplication that could overflow: a count of 2 needs 8 more floats. The negated
            // comparison would also reject NaN.
            if (!(countValue >= 0) || countValue > static_cast<float>(boneCount) || (raw.size() - i) / 4 < static_cast<size_t>(countValue))
                return failed(where + ": bad weighted vertex");
            int n = static_cast<int>(countValue);
            out.bones.push_back(n);
            for (int k = 0; k < n; ++k, i += 4) {
                float boneValue = raw[i];
                // Checked as a float before the cast, so the stored index always names an existing
                // bone.
                if (!(boneValue >= 0) || boneValue >= static_cast<float>(boneCount))
                    return failed(where + ": weighted vertex names a bone that does not exist");
                out.bones.push_back(static_cast<int>(boneValue));
                out.vertices.push_back(raw[i + 1] * _scale);
                out.vertices.push_back(raw[i + 2] * _scale);
                // The weight is a share, not a length, so it is not scaled.
                out.vertices.push_back(raw[i + 3]);
            }
        }
        // Values left over mean the vertex count and the data disagree, and the records may have
        // been read out of step.
        if (i != raw.size()) return failed(where + ": weighted vertices do not match the vertex count");
        return true;
    }

    // Has three outcomes: false with an error, true with an attachment, or true with an empty
    // pointer for an entry to skip. Fields are filled in before the loader's configureAttachment
    // call, which comes last.
    bool readAttachment(const cJSON* map, const Skin& skin, int slotIndex, const std::string& entryName,
                        const std::string& where, std::unique_ptr<Attachment>& out) {
        if (!cJSON_IsObject(map)) return failed(where + ": not an object");
        // The name falls back to the entry key and the path to the name. Entry "hand" with name
        // "hand-l" and no path therefore asks the loader for path "hand-l".
        std::string name = stringOf(map, "name", entryName);
        std::string path = stringOf(map, "path", name);
        std::string typeName = stringOf(map, "type", "region");
        AttachmentType type;
        bool weighted = false;
        if (typeName == "region") {
            type = AttachmentType::Region;
        } else if (typeName == "boundingbox") {
            type = AttachmentType::BoundingBox;
        } else if (typeName == "mesh") {
            type = AttachmentType::Mesh;
        } else if (typeName == "skinnedmesh" || typeName == "weightedmesh") {
            // These type names settle the vertex format up front; a plain "mesh" is judged later
            // by the amount of vertex data.
            type = AttachmentType::Mesh;
            weighted = true;
        } else if (typeName == "linkedmesh" || typeName == "weightedlinkedmesh") {
            type = AttachmentType::LinkedMesh;
        } else {
            logf(LogLevel::Debug, "engine", "skeleton JSON: %s: unknown attachment type '%s'; skipped", where.c_str(),
                 typeName.c_str());
            return true;
        }
        std::string loaderError;
        out = _loader.newAttachment(&skin, type, name, path, &loaderError);
        if (!out) {
            // An error text from the loader stops the load, while null without a text means the
            // entry is simply left out.
            if (!loaderError.empty()) return failed(where + ": " + loaderError);
            return true;
        }
        // The static casts below rely on this check, as a loader may return any Attachment.
        if (out->getType() != type) return failed(where + ": the attachment loader made the wrong kind");

        if (type == AttachmentType::Region) {
            auto& region = static_cast<RegionAttachment&>(*out);
            region.x = numberOf(map, "x", 0) * _scale;
            region.y = numberOf(map, "y", 0) * _scale;
            region.scaleX = numberOf(map, "scaleX", 1);
            region.scaleY = numberOf(map, "scaleY", 1);
            region.rotation = numberOf(map, "rotation", 0);
            region.width = numberOf(map, "width", 32) * _scale;
            region.height = numberOf(map, "height", 32) * _scale;
            region.color = colorOf(map, "color", where.c_str());
            region.updateOffset();
            _loader.configureAttachment(region);
            return true;
        }
        if (type == AttachmentType::BoundingBox) {
            auto& box = static_cast<BoundingBoxAttachment&>(*out);
            std::vector<float> raw;
            if (!readFloats(child(map, "vertices"), raw, 1, where, "vertices")) return false;
            // The count defaults to one vertex per two floats. 8 floats without a count give 4
            // plain vertices; a count of 4 with 20 floats doesn't match 4 * 2, so the data is read
            // as weighted.
            int vertexCount = intOf(map, "vertexCount", static_cast<int>(raw.size() / 2));
            if (vertexCount < 0 || static_cast<size_t>(vertexCount) > raw.size()) return failed(where + ": bad vertex count");
            bool boxWeighted = raw.size() != static_cast<size_t>(vertexCount) * 2;
            if (!readVertices(raw, vertexCount, boxWeighted, box, where)) return false;
            _loader.configureAttachment(box);
            return true;
        }
        // Full and linked meshes share this class, so colour and size are read for both before the
        // paths split.
        auto& mesh = static_cast<MeshAttachment&>(*out);
        mesh.color = colorOf(map, "color", where.c_str());
        mesh.width = numberOf(map, "width", 0) * _scale;
        mesh.height = numberOf(map, "height", 0) * _scale;
        if (type == AttachmentType::LinkedMesh) {
            // A linked mesh takes no geometry from its own entry. Its UV update and the loader's
            // configuration wait until the parent is known.
            LinkedMesh linked{&mesh, slotIndex, stringOf(map, "skin", ""), stringOf(map, "parent", ""), where};
            if (linked.parent.empty()) return failed(where + ": linked mesh has no parent");
            // "deform" wins when it holds a boolean, then "ffd", and without either the mesh
            // inherits deformation.
            mesh.inheritDeform = boolOf(map, "deform", boolOf(map, "ffd", true));
            _linked.push_back(linked);
            return true;
        }
        // The UVs come first because they set the vertex count that the vertex and triangle data
        // are checked against.
        if (!readFloats(child(map, "uvs"), mesh.regionUVs, 1, where, "uvs")) return false;
        if (mesh.regionUVs.size() % 2 != 0) return failed(where + ": odd number of uvs");
        std::vector<float> raw;
        if (!readFloats(child(map, "vertices"), raw, 1, where, "vertices")) return false;
        int vertexCount = static_cast<int>(mesh.regionUVs.size() / 2);
        // Triangle indices are stored in 16 bits, which can address vertices 0 to 65535.
        if (vertexCount > 65536) return failed(where + ": too many vertices");
        // Plain data has exactly as many floats as the UV list, while a vertex bound to one bone
        // already takes five. Four vertices have 8 UV floats: 8 values are plain and 20 are
        // weighted.
        if (!weighted) weighted = raw.size() > mesh.regionUVs.size();
        if (!readVertices(raw, vertexCount, weighted, mesh, where)) return false;
        std::vector<float> triangles;
        if (!readFloats(child(map, "triangles"), triangles, 1, where, "triangles")) return false;
        if (triangles.size() % 3 != 0) return failed(where + ": triangle list is not a multiple of 3");
        mesh.triangles.reserve(triangles.size());
        for (float t : triangles) {
            // Each index must name an existing vertex. With the vertex limit above, this also
            // means the cast to uint16_t can't wrap.
            if (!(t >= 0) || t >= static_cast<float>(vertexCount)) return failed(where + ": triangle index out of range");
            mesh.triangles.push_back(static_cast<uint16_t>(t));
        }
        mesh.hullLength = std::max(0, intOf(map, "hull", 0)) * 2;
        mesh.updateUVs();
        _loader.configureAttachment(mesh);
        return true;
    }

    bool resolveLinkedMeshes() {
        // In file order; a linked mesh may name another linked mesh that is already resolved.
        for (const LinkedMesh& linked : _linked) {
            // Without a skin name the parent is searched in the default skin, not in the skin that
            // holds the linked mesh.
            const Skin* skin = linked.skin.empty() ? _data->defaultSkin : _data->findSkin(linked.skin);
            if (!skin) return failed(linked.where + ": skin not found: " + quoted(linked.skin.empty() ? "default" : linked.skin));
            Attachment* parent = skin->getAttachment(linked.slotIndex, linked.parent);
            // The cast gives null both for a missing parent and for one that isn't a mesh, so the
            // two cases share one error.
            auto* mesh = dynamic_cast<MeshAttachment*>(parent);
            // A parent that is itself a link must already have its own parent. This refuses links
            // to themselves, cycles and links to a later entry, so a chain always ends at a full
            // mesh.
            if (!mesh || (mesh->getType() == AttachmentType::LinkedMesh && !mesh->getParentMesh()))
                return failed(linked.where + ": parent mesh not found: " + quoted(linked.parent));
            // The parent is set first, so the UV update and the loader's configuration both work
            // on a mesh that is linked.
            linked.mesh->setParentMesh(mesh);
            linked.mesh->updateUVs();
            _loader.configureAttachment(*linked.mesh);
        }
        return true;
    }

    bool readEvents(const cJSON* events) {
        if (!events) return true;
        if (!cJSON_IsObject(events)) return failed("events is not an object");
        const cJSON* map;
        cJSON_ArrayForEach(map, events) {
            // These values are the event's defaults; an animation key may override each of them
            // separately.
            auto event = std::make_unique<EventData>();
            event->name = map->string ? map->string : "";
            event->intValue = intOf(map, "int", 0);
            event->floatValue = numberOf(map, "float", 0);
            event->stringValue = stringOf(map, "string", "");
            _data->events.push_back(std::move(event));
        }
        return true;
    }

    bool readAnimations(const cJSON* animations) {
        if (!animations) return true;
        if (!cJSON_IsObject(animations)) return failed("animations is not an object");
        const cJSON* map;
        cJSON_ArrayForEach(map, animations) {
            // The first bad animation stops the whole load, so the result never lacks one without
            // an error.
            if (!readAnimation(map, map->string ? map->string : "")) return false;
        }
        return true;
    }

    // Every key array: a non-empty array of objects.
    bool keysOf(const cJSON* array, const std::string& where, int& count) {
        if (!cJSON_IsArray(array)) return failed(where + ": keys are not an array");
        // An empty array passes with a count of 0, and callers then create no timeline. Checking
        // every key here means a bad key is reported before any frame is set.
        count = cJSON_GetArraySize(array);
        const cJSON* key;
        cJSON_ArrayForEach(key, array) {
            if (!cJSON_IsObject(key)) return failed(where + ": a key is not an object");
        }
        return true;
    }

    // Accepts the text "stepped", an array of four numbers, or a single number with the rest in c2
    // to c4. A key with "curve": 0.25 and "c3": 0.75 sets 0.25, 0, 0.75, 1. Any other form sets
    // nothing, so the timeline keeps what it had for that frame.
    void readCurve(const cJSON* key, CurveTimeline& timeline, int frame) {
        const cJSON* curve = child(key, "curve");
        if (cJSON_IsString(curve) && curve->valuestring && std::string(curve->valuestring) == "stepped") {
            timeline.setStepped(frame);
        } else if (cJSON_IsArray(curve) && cJSON_GetArraySize(curve) == 4) {
            float c[4];
            for (int i = 0; i < 4; ++i) {
                const cJSON* v = cJSON_GetArrayItem(curve, i);
                // A non-number in the array becomes 0 instead of rejecting the key.
                c[i] = cJSON_IsNumber(v) ? toFloat(v->valuedouble) : 0;
            }
            timeline.setCurve(frame, c[0], c[1], c[2], c[3]);
        } else if (cJSON_IsNumber(curve)) {
            timeline.setCurve(frame, toFloat(curve->valuedouble), numberOf(key, "c2", 0), numberOf(key, "c3", 1),
                              numberOf(key, "c4", 1));
        }
    }

    bool readAnimation(const cJSON* map, const std::string& name) {
        std::string where = "animation " + quoted(name);
        if (!cJSON_IsObject(map)) return failed(where + ": not an object");
        // Timelines collect in a local list and reach the data only with the finished animation,
        // so a failure adds no partial animation.
        std::vector<std::unique_ptr<Timeline>> timelines;
        float duration = 0;

        const cJSON* slots = child(map, "slots");
        const cJSON* slotMap;
        // Iterating over a missing section runs zero times, so an animation needs no slots or
        // bones entry.
        cJSON_ArrayForEach(slotMap, slots) {
            std::string slotName = slotMap->string ? slotMap->string : "";
            int slotIndex = _data->findSlotIndex(slotName);
            if (slotIndex < 0) return failed(where + ": slot not found: " + quoted(slotName));
            const cJSON* timelineMap;
            cJSON_ArrayForEach(timelineMap, slotMap) {
                std::string kind = timelineMap->string ? timelineMap->string : "";
                std::string at = where + ", slot " + quoted(slotName) + ", " + kind;
                int count = 0;
                // Tested before the keys are checked, so an unknown kind is skipped whatever it
                // contains.
                if (kind != "attachment" && kind != "color") {
                    logf(LogLevel::Debug, "engine", "skeleton JSON: %s: unknown slot timeline; skipped", at.c_str());
                    continue;
                }
                if (!keysOf(timelineMap, at, count)) return false;
                // Skips before a timeline is made, so the timelines built below have at least one
                // frame.
                if (count == 0) continue;
                int frame = 0;
                const cJSON* key;
                if (kind == "attachment") {
                    auto timeline = std::make_unique<AttachmentTimeline>(count, slotIndex);
                    cJSON_ArrayForEach(key, timelineMap) timeline->setFrame(frame++, numberOf(key, "time", 0), stringOf(key, "name", ""));
                    timelines.push_back(std::move(timeline));
                } else {
                    auto timeline = std::make_unique<ColorTimeline>(count, slotIndex);
                    cJSON_ArrayForEach(key, timelineMap) {
                        Color4F c = colorOf(key, "color", at.c_str());
                        timeline->setFrame(frame, numberOf(key, "time", 0), c.r, c.g, c.b, c.a);
                        // Both calls must get the same frame number, so the increment waits for
                        // the second one.
                        readCurve(key, *timeline, frame++);
                    }
                    timelines.push_back(std::move(timeline));
                }
                // The animation lasts as long as its longest timeline. Skipped kinds and empty
                // arrays have already left the loop, so back() is the timeline just added.
                duration = std::max(duration, timelines.back()->getDuration());
            }
        }

        const cJSON* bones = child(map, "bones");
        const cJSON* boneMap;
        cJSON_ArrayForEach(boneMap, bones) {
            std::string boneName = boneMap->string ? boneMap->string : "";
            int boneIndex = _data->findBoneIndex(boneName);
            if (boneIndex < 0) return failed(where + ": bone not found: " + quoted(boneName));
            const cJSON* timelineMap;
            cJSON_ArrayForEach(timelineMap, boneMap) {
                std::string kind = timelineMap->string ? timelineMap->string : "";
                std::string at = where + ", bone " + quoted(boneName) + ", " + kind;
                int count = 0;
                bool rotate = kind == "rotate";
                // Also set for rotate, where it goes unused; the chain below changes it only for
                // scale and shear.
                BoneXYTimeline::Kind xyKind = BoneXYTimeline::Kind::Translate;
                if (kind == "scale") xyKind = BoneXYTimeline::Kind::Scale;
                else if (kind == "shear") xyKind = BoneXYTimeline::Kind::Shear;
                else if (kind != "translate" && !rotate) {
                    logf(LogLevel::Debug, "engine", "skeleton JSON: %s: unknown bone timeline; skipped", at.c_str());
                    continue;
                }
                if (!keysOf(timelineMap, at, count)) return false;
                if (count == 0) continue;
                int frame = 0;
                const cJSON* key;
                if (rotate) {
                    auto timeline = std::make_unique<RotateTimeline>(count, boneIndex);
                    cJSON_ArrayForEach(key, timelineMap) {
                        timeline->setFrame(frame, numberOf(key, "time", 0), numberOf(key, "angle", 0));
                        readCurve(key, *timeline, frame++);
                    }
                    timelines.push_back(std::move(timeline));
                } else {
                    auto timeline = std::make_unique<BoneXYTimeline>(xyKind, count, boneIndex);
                    // A missing component must leave the bone unchanged: 1 for a scale factor and
                    // 0 for an offset or shear.
                    float def = xyKind == BoneXYTimeline::Kind::Scale ? 1.0f : 0.0f;
                    // Only translations are lengths. With a load scale of 0.5, a translate key
                    // with x 40 is stored as 20, while a scale key with x 2 stays 2.
                    float scale = xyKind == BoneXYTimeline::Kind::Translate ? _scale : 1.0f;
                    cJSON_ArrayForEach(key, timelineMap) {
                        timeline->setFrame(frame, numberOf(key, "time", 0), numberOf(key, "x", def) * scale,
                                           numberOf(key, "y", def) * scale);
                        readCurve(key, *timeline, frame++);
                    }
                    timelines.push_back(std::move(timeline));
                }
                duration = std::max(duration, timelines.back()->getDuration());
            }
        }

        // These are reported once per animation and don't stop the load; the rest of the animation
        // is kept.
        for (const char* key : {"ik", "transform", "paths", "deform", "ffd"}) {
            if (child(map, key))
                logf(LogLevel::Debug, "engine", "skeleton JSON: %s: %s timelines are not supported; ignored", where.c_str(), key);
        }

        if (const cJSON* events = child(map, "events")) {
            int count = 0;
            if (!keysOf(events, where + ", events", count)) return false;
            std::vector<Event> keys;
            const cJSON* key;
            cJSON_ArrayForEach(key, events) {
                std::string eventName = stringOf(key, "name", "");
                const EventData* data = _data->findEvent(eventName);
                if (!data) return failed(where + ": event not found: " + quoted(eventName));
                Event e;
                // The event object is owned through a unique_ptr in the skeleton data, so this
                // pointer holds after the data is moved to the caller.
                e.data = data;
                e.time = numberOf(key, "time", 0);
                // A value the key leaves out comes from the event's definition: with "int" 5
                // defined and only "float" in the key, the key keeps 5.
                e.intValue = intOf(key, "int", data->intValue);
                e.floatValue = numberOf(key, "float", data->floatValue);
                e.stringValue = stringOf(key, "string", data->stringValue);
                keys.push_back(std::move(e));
            }
            if (!keys.empty()) {
                // Puts the keys in time order; the stable sort keeps events with the same time in
                // file order.
                std::stable_sort(keys.begin(), keys.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
                timelines.push_back(std::make_unique<EventTimeline>(std::move(keys)));
                duration = std::max(duration, timelines.back()->getDuration());
            }
        }

        const cJSON* drawOrder = child(map, "drawOrder");
        // Both spellings of the key are accepted, and "drawOrder" wins if a file has both.
        if (!drawOrder) drawOrder = child(map, "draworder");
        if (drawOrder) {
            int count = 0;
            if (!keysOf(drawOrder, where + ", draw order", count)) return false;
            if (count > 0) {
                auto timeline = std::make_unique<DrawOrderTimeline>();
                const cJSON* key;
                cJSON_ArrayForEach(key, drawOrder) {
                    // Stays empty when the key has no offsets. When offsets exist, it holds one
                    // slot index for each drawing place.
                    std::vector<int> order;
                    if (const cJSON* offsets = child(key, "offsets")) {
                        if (!readDrawOrder(offsets, order, where)) return false;
                    }
                    // Time and order are appended together, so both lists keep the same length and
                    // index.
                    timeline->frames.push_back(numberOf(key, "time", 0));
                    timeline->drawOrders.push_back(std::move(order));
                }
                timelines.push_back(std::move(timeline));
                duration = std::max(duration, timelines.back()->getDuration());
            }
        }

        _data->animations.push_back(std::make_unique<Animation>(name, std::move(timelines), duration));
        return true;
    }

    // Offsets move listed slots (in setup order) from their setup place; the other slots
    // keep their relative order and fill the free places.
    bool readDrawOrder(const cJSON* offsets, std::vector<int>& order, const std::string& where) {
        if (!cJSON_IsArray(offsets)) return failed(where + ": draw order offsets are not an array");
        int slotCount = static_cast<int>(_data->slots.size());
        // -1 marks a free place, which can't be mistaken for a slot index.
        order.assign(static_cast<size_t>(slotCount), -1);
        std::vector<int> unchanged;
        // The next slot in setup order that is not yet handled. Slots below it are either placed
        // or in the unchanged list.
        int original = 0;
        const cJSON* entry;
        cJSON_ArrayForEach(entry, offsets) {
            std::string slotName = stringOf(entry, "slot", "");
            int slotIndex = _data->findSlotIndex(slotName);
            if (slotIndex < 0) return failed(where + ": draw order slot not found: " + quoted(slotName));
            // The cursor only moves forward, so entries must follow setup order. A slot listed
            // twice fails here too, because the cursor has already passed it.
            if (slotIndex < original) return failed(where + ": draw order offsets are not in setup order");
            while (original != slotIndex) unchanged.push_back(original++);
            long target = static_cast<long>(original) + intOf(entry, "offset", 0);
            // The target must lie inside the list and still be free, so two slots can't claim one
            // place.
            if (target < 0 || target >= slotCount || order[static_cast<size_t>(target)] != -1)
                return failed(where + ": bad draw order offset for slot " + quoted(slotName));
            order[static_cast<size_t>(target)] = original++;
        }
        while (original < slotCount) unchanged.push_back(original++);
        // Fills the free places from the back, taking the last unchanged slot first, which
        // preserves their order. With four slots and slot 0 moved by +2, place 2 holds 0, then
        // places 3, 1 and 0 receive 3, 2 and 1, giving 1, 2, 0, 3.
        for (int i = slotCount - 1; i >= 0; --i) {
            if (order[static_cast<size_t>(i)] != -1) continue;
            if (unchanged.empty()) return failed(where + ": bad draw order");
            order[static_cast<size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
        return true;
    }

    // Held by reference, so the loader must outlive the Reader.
    AttachmentLoader& _loader;
    float _scale;
    std::unique_ptr<SkeletonData> _data;
    // Filled while the skins are read and worked through once after the last of them.
    std::vector<LinkedMesh> _linked;
    std::string _error;
};

// Line and column (from 1) of a position in the text.
void lineAndColumn(const char* text, const char* at, int& line, int& column) {
    line = 1;
    column = 1;
    for (const char* p = text; p < at; ++p) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

}  // namespace

SkeletonJson::SkeletonJson(const Atlas& atlas)
    : _ownedLoader(std::make_unique<AtlasAttachmentLoader>(atlas)) {
    // Reading goes through this plain pointer; here it refers to the loader this object owns. The
    // unique_ptr must keep that loader alive for as long as the pointer is used.
    _loader = _ownedLoader.get();
}

SkeletonJson::~SkeletonJson() = default;

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const char* json, size_t length) {
    // Cleared first, so a message from an earlier read doesn't remain after a success.
    _error.clear();
    if (!json || length == 0) {
        _error = "skeleton JSON is empty";
        return nullptr;
    }
    JsonPtr root;
    const char* end = nullptr;
    root.reset(jsonParseRaw(json, length, &end));
    if (!root) {
        int line, column;
        // The reported position is used only if it lies inside the text; otherwise the end of the
        // text stands in, so the line count never walks outside the buffer.
        const char* at = end && end >= json && end <= json + length ? end : json + length;
        lineAndColumn(json, at, line, column);
        _error = "skeleton JSON is malformed at line " + std::to_string(line) + ", column " + std::to_string(column);
        return nullptr;
    }
    Reader reader(*_loader, _scale);
    auto data = reader.read(root.get());
    // The Reader's messages name only the place in the skeleton, so the common prefix is added
    // here.
    if (!data) _error = "skeleton JSON: " + reader.error();
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path) {
    std::string text;
    if (!readWholeFile(path, text)) {
        _error = "cannot read skeleton file: " + path;
        return nullptr;
    }
    auto data = readSkeletonData(text.data(), text.size());
    // readSkeletonData has already set the message, so the path is appended to it, not put in its
    // place.
    if (!data) _error += " (" + path + ")";
    return data;
}

}  // namespace skel
}  // namespace engine
