#include "platform/sdl_controllers.h"

#include "platform/log.h"

#include <SDL2/SDL.h>

int start_controller_input()
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return 1;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0) {
        log_printf("Can't start game controllers: %s\n", SDL_GetError());
        return 0;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    // Pads are read by state; their events would only pile up in the queue.
    SDL_GameControllerEventState(SDL_IGNORE);
    return 1;
}
