#include "prepare.h"

#include "builtin_shaders.h"
#include "engine_objects.h"
#include "renderer.h"

#include <array>
#include <string>
#include <vector>

namespace quelm::render {
namespace {

// Uploads what the pass would upload for an item with these pictures and this program: the
// slots the program samples, or for a planar picture its colour conversion when the program can
// draw one. Planes are not uploaded one by one here: a converting pass would have to read them
// back.
void uploadFor(const std::array<Ref<Texture>, 4>& textures, const std::string& shaderName,
               const Ref<ConstantBuffer>& constants) {
    if (!textures[0] && !textures[1] && !textures[2] && !textures[3]) return;
    const Shader* full = device().program(shaderName.empty() ? kRgbaShaderName : shaderName);
    if (!full) return;
    if (full->chroma) {
        if ((full->features & kConvertedPlanes) && textures[0] && textures[1] && textures[2]) {
            float block[16] = {};
            if (constants) constants->read(block);
            textures[0]->convertedName(*textures[1], *textures[2],
                                       planarConversion(full->features, block, *textures[0]).conversion);
        }
        return;
    }
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i] && full->samples[i]) textures[i]->glName();
}

struct ItemPictures {
    std::array<Ref<Texture>, 4> textures;
    std::string shader;
    Ref<ConstantBuffer> constants;
    bool drawn = false;
};

ItemPictures picturesOf(Item& item) {
    return item.with(
        [](ItemState& s) { return ItemPictures{s.textures, s.shader, s.constants, s.visible && s.drawEnabled}; });
}

} // namespace

void prepareNextPass() {
    std::vector<Ref<Filter>> filters;
    std::vector<Ref<View>> views;
    {
        std::lock_guard lock(device().registry);
        for (Filter* f : device().filters)
            if (f->tryRetain()) filters.push_back(Ref<Filter>::adopt(f));
        for (View* v : device().views)
            if (v->tryRetain()) views.push_back(Ref<View>::adopt(v));
    }
    for (auto& f : filters) {
        // The target's texture exists from the filter's creation on; its storage comes here, so
        // the pass only binds it.
        if (Ref<Texture> color = f->output()) color->ensureStorage(kPictureStorage);
        // A filter draws its item whatever the item's own visibility. One whose picture its
        // output will show is left to the pass: uploaded here, its pixels would be gone.
        if (Ref<Item> item = f->item(); item && !copiesIntoFilter(*item, *f)) {
            ItemPictures p = picturesOf(*item);
            uploadFor(p.textures, p.shader, p.constants);
        }
    }
    std::vector<Ref<Item>> items;
    for (auto& v : views) {
        Ref<Scene> scene = v->scene();
        if (!scene) continue;
        scene->snapshot(items);
        for (auto& item : items) {
            ItemPictures p = picturesOf(*item);
            // Pictures a view composes on the processor are read there, not from GL.
            if (p.drawn && !composedOnProcessor(p.shader)) uploadFor(p.textures, p.shader, p.constants);
        }
    }
}

} // namespace quelm::render
