/*
 * Opens at most one rumble device, preferring a game controller to a separate haptic device, and
 * plays pulses on it. Initialise chooses the device and can be called again to replace a
 * controller that was detached. Vibrate cancels a running pattern and plays at once, while
 * VibratePattern hands its segments to schedule, from which Update takes those that are due.
 * Without a device the same calls run and nothing is felt.
 */
#include "platform/services/SdlHaptics.h"

#include <utility>

#include <SDL.h>

namespace cellkeep::platform {

namespace {

// Motor strengths, in SDL's ranges: a firm tap that is felt without rattling the controller.
constexpr Uint16 LOW_FREQUENCY_RUMBLE = 0xC000;
constexpr Uint16 HIGH_FREQUENCY_RUMBLE = 0xC000;
// SDL takes this one from 0 to 1; 0.75 is the same share as 0xC000 of 0xFFFF.
constexpr float HAPTIC_RUMBLE_STRENGTH = 0.75f;

} // namespace

// Defined here so that the header needs no SDL types. At most one of the two pointers is set.
struct SdlHaptics::Device {
    SDL_GameController* Controller = nullptr;
    SDL_Haptic* Haptic = nullptr;
};

SdlHaptics::SdlHaptics() : device(std::make_unique<Device>()) {}

// The device is closed while its subsystem still runs. SDL counts subsystem starts, so each one is
// quit only if it was started here.
SdlHaptics::~SdlHaptics() {
    CloseDevice();
    if (hapticStarted) {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    if (controllersStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool SdlHaptics::HasDevice() const {
    return device->Controller != nullptr || device->Haptic != nullptr;
}

void SdlHaptics::Initialise() {
    // Each subsystem on its own: a platform without haptic support may still have controllers.
    if (!controllersStarted) {
        // A failed start leaves the flag false, and the next Initialise tries again.
        controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (!hapticStarted) {
        hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    }
    // A detached controller falls through to CloseDevice and the search below.
    if (device->Controller != nullptr && SDL_GameControllerGetAttached(device->Controller)) {
        return;
    }
    if (device->Haptic != nullptr) {
        return;
    }
    CloseDevice();
    if (controllersStarted) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) {
                continue;
            }
            SDL_GameController* controller = SDL_GameControllerOpen(i);
            if (controller != nullptr && SDL_GameControllerHasRumble(controller)) {
                device->Controller = controller;
                const char* name = SDL_GameControllerName(controller);
                // SDL may have no name to give, and a std::string must not be built from null.
                deviceName = name != nullptr ? name : "game controller";
                return;
            }
            if (controller != nullptr) {
                SDL_GameControllerClose(controller);
            }
        }
    }
    if (hapticStarted) {
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* haptic = SDL_HapticOpen(i);
            // The null test has to come first, and SDL_HapticRumblePlay needs a successful
            // SDL_HapticRumbleInit. A device that fails a test is closed again below.
            if (haptic != nullptr && SDL_HapticRumbleSupported(haptic) == SDL_TRUE &&
                SDL_HapticRumbleInit(haptic) == 0) {
                device->Haptic = haptic;
                const char* name = SDL_HapticName(i);
                deviceName = name != nullptr ? name : "haptic device";
                return;
            }
            if (haptic != nullptr) {
                SDL_HapticClose(haptic);
            }
        }
    }
}

void SdlHaptics::CloseDevice() {
    if (device->Controller != nullptr) {
        SDL_GameControllerClose(device->Controller);
        device->Controller = nullptr;
    }
    if (device->Haptic != nullptr) {
        SDL_HapticClose(device->Haptic);
        device->Haptic = nullptr;
    }
    deviceName.clear();
}

void SdlHaptics::Play(int milliseconds) {
    // Also keeps a negative length from turning into a huge unsigned one: -1 would become about 49
    // days.
    if (milliseconds <= 0) {
        return;
    }
    // Both calls return at once; a new rumble replaces the one playing.
    if (device->Controller != nullptr) {
        SDL_GameControllerRumble(device->Controller, LOW_FREQUENCY_RUMBLE, HIGH_FREQUENCY_RUMBLE,
                                 Uint32(milliseconds));
    } else if (device->Haptic != nullptr) {
        SDL_HapticRumblePlay(device->Haptic, HAPTIC_RUMBLE_STRENGTH, Uint32(milliseconds));
    }
}

void SdlHaptics::Vibrate(int milliseconds) {
    // Returns before the schedule is cleared, so an empty request does not stop a running pattern.
    if (milliseconds <= 0) {
        return;
    }
    schedule.Clear();
    Play(milliseconds);
}

void SdlHaptics::VibratePattern(std::vector<int> offOnMilliseconds) {
    schedule.Start(offOnMilliseconds, now);
    // Starts a segment that is already due now instead of at the next frame.
    Update(now);
}

void SdlHaptics::Update(double nowSeconds) {
    now = nowSeconds;
    for (const HapticPulse& pulse : schedule.TakeDue(now)) {
        Play(pulse.DurationMs);
    }
}

} // namespace cellkeep::platform
