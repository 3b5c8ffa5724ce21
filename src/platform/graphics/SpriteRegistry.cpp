/*
 * Draws sprites by evaluating shading functions and keeps one picture per name and size.
 * Definitions come from the built-in set and from Register; Get checks a request against them,
 * then returns the cached picture or renders it on the spot. Prepare can render one size ahead on
 * a worker thread, and Get moves finished pictures from that batch into the cache. The worker
 * touches just the batch, through its own copies of the definitions, while the definitions and the
 * cache have no lock, so calls on a registry must not overlap.
 */
#include "platform/graphics/SpriteRegistry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <glm/vec3.hpp>
#include <stb/stb_image_write.h>

namespace cellkeep::platform {

namespace {

// Rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 and is stored as 128.
uint8_t ToByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// The batch shared with the worker. Names, Definitions, Images and Done run in parallel, so one
// index means the same sprite in each. They keep their size while the thread runs, because it
// holds a reference to this object.
struct SpriteRegistry::Prepared {
    int Size = 0;
    std::vector<std::string> Names; // sorted, as the definitions were
    std::vector<SpriteDefinition> Definitions;
    std::vector<SpriteImage> Images;
    std::unique_ptr<std::atomic<bool>[]> Done;
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

SpriteRegistry::SpriteRegistry() {
    for (auto& [name, definition] : BuiltInDefinitions()) {
        definitions.emplace(name, std::move(definition));
    }
}

// The worker must end before the batch is freed, and destroying a thread that is still joinable
// would terminate the program.
SpriteRegistry::~SpriteRegistry() {
    StopPreparing();
}

void SpriteRegistry::Prepare(int size) {
#ifndef __EMSCRIPTEN__
    // The old batch goes first, even when the new size is then refused. This can block until the
    // sprite being rendered is done.
    StopPreparing();
    if (size < MIN_SIZE || size > MAX_SIZE) {
        return;
    }
    prepared = std::make_unique<Prepared>();
    Prepared& p = *prepared;
    p.Size = size;
    for (const auto& [name, definition] : definitions) {
        p.Names.push_back(name);
        p.Definitions.push_back(definition);
    }
    p.Images.resize(p.Names.size());
    // make_unique value-initialises the array, so every flag starts as false.
    p.Done = std::make_unique<std::atomic<bool>[]>(p.Names.size());
    p.Worker = std::thread([&p] {
        // Stop is tested between sprites, so stopping waits for at most one render. Relaxed order
        // is enough because the flag guards no other data.
        for (size_t i = 0; i < p.Names.size() && !p.Stop.load(std::memory_order_relaxed); ++i) {
            p.Images[i] = Render(p.Definitions[i], p.Size);
            // The release pairs with the acquire in Get: a reader that sees true also sees the
            // complete picture.
            p.Done[i].store(true, std::memory_order_release);
        }
    });
#else
    (void)size;
#endif
}

void SpriteRegistry::StopPreparing() {
    if (prepared) {
        // The order matters: signal, join, then free, as the worker reads the batch until it
        // exits.
        prepared->Stop = true;
        if (prepared->Worker.joinable()) {
            prepared->Worker.join();
        }
        prepared.reset();
    }
}

const std::vector<std::string>& SpriteRegistry::BuiltInNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& entry : BuiltInDefinitions()) {
            result.push_back(entry.first);
        }
        std::sort(result.begin(), result.end());
        return result;
    }();
    return names;
}

// On failure the image pointer is null and the text says why. On success the picture stays owned
// by the cache, whose unique_ptr keeps its address fixed while the map grows.
SpriteLookup SpriteRegistry::Get(std::string_view name, int size) {
    auto definition = definitions.find(name);
    if (definition == definitions.end()) {
        return {nullptr, "sprite '" + std::string(name) + "': no sprite of that name is registered"};
    }
    if (size < MIN_SIZE || size > MAX_SIZE) {
        return {nullptr, "sprite '" + std::string(name) + "': size " + std::to_string(size) +
                             " px is outside [" + std::to_string(MIN_SIZE) + ", " + std::to_string(MAX_SIZE) +
                             "]"};
    }
    auto key = std::make_pair(std::string(name), size);
    auto cached = cache.find(key);
    if (cached == cache.end()) {
        std::unique_ptr<SpriteImage> image;
        if (prepared && prepared->Size == size) {
            const auto& names = prepared->Names;
            // The binary search relies on the batch being in sorted order. A name registered after
            // Prepare is not found here, and a picture still in progress is not waited for; both
            // are rendered below.
            const auto at = std::lower_bound(names.begin(), names.end(), name);
            const size_t i = size_t(at - names.begin());
            if (at != names.end() && *at == name && prepared->Done[i].load(std::memory_order_acquire)) {
                // This empties the batch's slot, which is fine because the worker is done with it
                // and the cache answers this key from now on.
                image = std::make_unique<SpriteImage>(std::move(prepared->Images[i]));
            }
        }
        if (!image) {
            image = std::make_unique<SpriteImage>(Render(definition->second, size));
        }
        cached = cache.emplace(std::move(key), std::move(image)).first;
    }
    return {cached->second.get(), {}};
}

// The ratio is taken after rounding to whole pixels, so it can differ slightly from the defined
// aspect. A failed lookup gives 1.
float SpriteRegistry::MeasuredAspect(std::string_view name) {
    const SpriteLookup lookup = Get(name, MEASURE_SIZE);
    return lookup && lookup.Image->Height > 0 ? float(lookup.Image->Width) / float(lookup.Image->Height)
                                              : 1.0f;
}

bool SpriteRegistry::Has(std::string_view name) const {
    return definitions.find(name) != definitions.end();
}

std::vector<std::string> SpriteRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : definitions) {
        names.push_back(entry.first);
    }
    return names;
}

// Returns an empty text on success, otherwise the reason. A taken name is refused, not replaced,
// so cached pictures keep matching their definitions.
std::string SpriteRegistry::Register(const std::string& name, SpriteDefinition definition) {
    if (name.empty()) {
        return "sprite registration: the name is empty";
    }
    if (definitions.count(name) != 0) {
        return "sprite '" + name + "': a sprite of that name is already registered";
    }
    if (!definition.Shade) {
        return "sprite '" + name + "': no shading function";
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The border check below does the same.
    if (!(definition.Aspect >= 0.125f && definition.Aspect <= 8.0f)) {
        return "sprite '" + name + "': aspect " + std::to_string(definition.Aspect) +
               " is outside [0.125, 8]";
    }
    for (float border :
         {definition.BorderLeft, definition.BorderTop, definition.BorderRight, definition.BorderBottom}) {
        if (!(border >= 0.0f && border < 0.5f)) {
            return "sprite '" + name + "': border " + std::to_string(border) + " is outside [0, 0.5)";
        }
    }
    definitions.emplace(name, std::move(definition));
    return {};
}

SpriteImage SpriteRegistry::Render(const SpriteDefinition& definition, int size) {
    SpriteImage image;
    // The longer side gets the requested size: at 64, aspect 2 gives 64 by 32 and aspect 0.5 gives
    // 32 by 64.
    if (definition.Aspect >= 1.0f) {
        image.Width = size;
        image.Height = std::max(1, int(std::lround(float(size) / definition.Aspect)));
    } else {
        image.Height = size;
        image.Width = std::max(1, int(std::lround(float(size) * definition.Aspect)));
    }
    // Shading space has its origin at the centre, y up, and a height of 2. For 64 by 32 pixels the
    // step is 0.0625 and x runs from -2 to 2.
    const float pixel = 2.0f / float(image.Height);
    const float halfWidth = float(image.Width) * 0.5f;
    const float halfHeight = float(image.Height) * 0.5f;
    image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 4);
    uint8_t* out = image.Pixels.data();
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x, out += 4) {
            // Half a pixel is added to sample at pixel centres, and y is flipped because rows run
            // downwards.
            const glm::vec2 p((float(x) + 0.5f - halfWidth) * pixel, (halfHeight - float(y) - 0.5f) * pixel);
            const SpriteSample sample = definition.Shade(p, pixel);
            const uint8_t alpha = ToByte(sample.Alpha);
            // Fully transparent pixels stay white so that filtering at the edges never darkens.
            const uint8_t grey = alpha == 0 ? 255 : ToByte(sample.Luminance);
            out[0] = out[1] = out[2] = grey;
            out[3] = alpha;
        }
    }
    // Left and right insets are fractions of the height as well. Rounding up keeps partly covered
    // pixels inside the border: 0.3 of 32 pixels gives 10.
    auto inset = [&](float fraction) { return int(std::ceil(fraction * float(image.Height))); };
    image.Border = {inset(definition.BorderLeft), inset(definition.BorderTop), inset(definition.BorderRight),
                    inset(definition.BorderBottom)};
    return image;
}

SpriteImage SpriteRegistry::ComposeSheet(const std::vector<std::string>& names, int cellSize, int columns) {
    const std::vector<std::string> all = names.empty() ? Names() : names;
    cellSize = std::clamp(cellSize, MIN_SIZE, MAX_SIZE);
    // At least one column, even for an empty list, avoids a division by zero. Ten names in 4
    // columns take 3 rows and leave two cells bare.
    columns = std::max(1, std::min(columns, int(all.size())));
    const int rows = std::max(1, (int(all.size()) + columns - 1) / columns);
    SpriteImage sheet;
    sheet.Width = columns * cellSize;
    sheet.Height = rows * cellSize;
    sheet.Pixels.assign(size_t(sheet.Width) * size_t(sheet.Height) * 4, 0);
    const glm::vec4 background(0.16f, 0.18f, 0.22f, 1.0f);
    const glm::vec4 cellShade(0.22f, 0.24f, 0.29f, 1.0f);
    for (int i = 0; i < rows * columns; ++i) {
        const int cellX = (i % columns) * cellSize;
        const int cellY = (i / columns) * cellSize;
        const glm::vec4 under = ((i / columns + i % columns) % 2 == 0) ? background : cellShade;
        // Past the end of the list, or when Get fails, the lookup is empty and the cell shows
        // plain background.
        const SpriteLookup lookup = i < int(all.size()) ? Get(all[size_t(i)], cellSize) : SpriteLookup{};
        for (int y = 0; y < cellSize; ++y) {
            for (int x = 0; x < cellSize; ++x) {
                glm::vec4 colour = under;
                if (lookup) {
                    const SpriteImage& image = *lookup.Image;
                    // Centres the sprite in its cell. A 64 by 32 picture in a 64 cell starts 16
                    // rows down, and the rows outside it read as transparent.
                    const glm::vec4 over =
                        image.At(x - (cellSize - image.Width) / 2, y - (cellSize - image.Height) / 2);
                    // Blends straight alpha over an opaque background, so the sheet itself is
                    // opaque.
                    colour = glm::vec4(glm::vec3(over) * over.a + glm::vec3(under) * (1.0f - over.a), 1.0f);
                }
                uint8_t* out =
                    &sheet.Pixels[(size_t(cellY + y) * size_t(sheet.Width) + size_t(cellX + x)) * 4];
                for (int c = 0; c < 4; ++c) {
                    out[c] = ToByte(colour[c]);
                }
            }
        }
    }
    return sheet;
}

std::string SpriteRegistry::WritePng(const SpriteImage& image, const std::string& path) {
    // The PNG writer gets a bare pointer and trusts the dimensions, so a shorter buffer would be
    // read past its end.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != size_t(image.Width) * size_t(image.Height) * 4) {
        return "PNG '" + path + "': the image is empty or its pixel buffer does not match its size";
    }
    // The last argument is the length of a row in bytes, and a result of 0 means failure.
    if (stbi_write_png(path.c_str(), image.Width, image.Height, 4, image.Pixels.data(), image.Width * 4) ==
        0) {
        return "PNG '" + path + "': the file could not be written";
    }
    return {};
}

} // namespace cellkeep::platform
