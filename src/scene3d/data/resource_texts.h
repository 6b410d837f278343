// The 3D resource store's messages, in the game's code page: converted once
// from the UTF-8 sources. Each is a format text for common::Format.
#pragma once

#include <string>

namespace varrowengine {

enum class EResourceText {
    // %s: a definition file's key.
    DefinitionReloadFailed,
    // %s: the archive member of a compiled definition.
    DefinitionMemberReadFailed,
    // %s: an archive entry that exists but could not be read.
    ArchiveEntryReadFailed,
    // %s: the alpha map missing beside a loose colour picture.
    AlphaMapMissing,
    // Colour width, colour height, map width, map height.
    CombinedSizeMismatch,
    // %s: a texture name.
    TextureNotPowerOfTwo,
    NormalTextureNotPowerOfTwo,
    TextureReadFailed,
    // %s, %s: the texture and its alpha map.
    TextureWithAlphaReadFailed,
    // %s: the object of a POL image with bones that has a vertex without
    // weights.
    PolVertexWithoutBone,
    // %s: the light map's path.
    LightMapReadFailed,
    // %s: the normal map's path.
    NormalMapReadFailed,
    // %s, %s: the normal map and its alpha picture.
    NormalMapWithAlphaReadFailed,
    // The lines of a poly data's statistics text: vertex, normal, bone and
    // mesh counts (%d), and one mesh: name, merged count, material and
    // sub-material, alpha, sprite, UV wrap, bones and faces.
    PolyStatisticsVertices,
    PolyStatisticsNormals,
    PolyStatisticsBones,
    PolyStatisticsMeshes,
    PolyStatisticsMesh,
    // A frame sub-tree of a motion's additional data whose name is no number.
    MotionFrameParseFailed,
    // %s: a mesh whose material has no draw binding.
    MeshMaterialMissing,
    // %s, %d: a POL image refused whole because its materials and textures
    // would take more than the budget, and the budget in MiB.
    PolMaterialTreeTooLarge,
    // %s, %d, %d: a POL image refused whole for having more bones than the
    // limit, its bone count and the limit.
    PolTooManyBones,
    // %s, %d, %d, %d: a POL image refused whole for holding more than the
    // limit, counted in vertices with a triangle as several: the weight
    // counted up to the list that passed it, the limit and a triangle's
    // weight.
    PolTooManyVertices,
    // %s, %llu, %llu: a POL image refused whole because its height collision
    // triangles would fill more cells of its grid than the limit, the cells
    // they would fill and the limit.
    PolHeightGridTooLarge,
    // %s, %d, %d: a POL image refused whole because it would make more
    // meshes than the limit: the meshes counted when it passed it (at least
    // so many) and the limit.
    PolTooManyMeshes,
    // %s, %d, %d: a POL image refused whole for keeping more objects than
    // the limit: the objects counted when it passed it and the limit.
    PolTooManyObjects,
    // %s, %llu, %llu: a model's collision triangles left out of the scene's
    // floor because with the floor's others they would fill more cells, or
    // pair more triangles in its cells, than the limit, or charge more bytes
    // than a saved GUI state's load left the scene: the figure and the
    // limit.
    CollisionFloorTooLarge,
    // %s, %d, %d: a MOT motion refused for having more tracks than a model
    // may have bones, its track count and the limit.
    MotTooManyTracks,
    // %s, %lld, %lld: an archive's ZLB container refused because it states
    // more unpacked bytes than its bounds allow: the size and the bound.
    ZlbTooLarge,
    // %s, %lld, %lld: a bone file refused for holding more colliders than
    // the limit: its collider count and the limit.
    BonTooManyColliders,
    // %s, %lld, %lld: a bone file refused for its colliders carrying more ids
    // together than the limit: the ids counted when it passed it and the
    // limit.
    BonTooManyColliderIds,
    // %s, %lld: the dynamic bones of a scene's models passed the work a
    // step of the scene may take, at the file named; the rest of the step's
    // solves are left out. The limit.
    BonSceneStepWork,
    // %s, %llu: the archive's compiled definition member that would make more
    // than the archive's size allows its definitions together, and that
    // size; it and the members after it are not read.
    DefinitionsPastTheArchivesBound,
    // %s, %llu, %llu: a model's partial mesh settings would test its meshes'
    // names past the work a settings pass may take: the model's file, the
    // work counted up to the name that passed it and the limit; that name
    // and the partial ones after it are not applied.
    PolPartialMeshSettingsWork,
    // %s, %s, %llu, %llu: a texture picture of the 3D archive refused before
    // it is decoded because with the archive's pictures held it would pass
    // what the archive file's size allows them: the entry, the archive file,
    // the total in KB and the limit in KB.
    ArchivePicturesTooLarge,
    // %s, %s, %llu, %llu: a model or an effect sound of the 3D archive
    // refused because with the archive's pictures, models and sounds held it
    // would pass what the archive file's size allows them: the entry, the
    // archive file, the total in KB and the limit in KB.
    ArchiveDataTooLarge,
    Count,
};

const std::string& ResourceText(EResourceText id);

}  // namespace varrowengine
