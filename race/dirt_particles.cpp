/*
 * Moves the dirt thrown by the wheels, using a fixed pool so that no memory is allocated during a
 * race. A particle leaves the free list when it is thrown, is stepped on the active list, and
 * returns once it falls below the terrain. Its billboard stays paired with it throughout and is
 * hidden by texture 0. The billboards must be made and the pool reset before the first throw.
 */
#include "race/dirt_particles.h"

#include <algorithm>

#include "race/billboards.h"
#include "race/race_state.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

// Both lists are empty until reset_particle_pool() links them, so a throw before that returns 0.
dirt_particle_pool dirt_pool;

// The particle's billboard, NULL when the list does not hold it.
static billboard* particle_billboard(const dirt_particle* p)
{
    return p->billboard >= 0 && p->billboard < billboard_list.count ? billboard_at(p->billboard) : nullptr;
}

void make_particle_billboards()
{
    float ground = race.ground ? terrain_height(race.ground, 0, 0) : 0;
    for (int32_t i = 0; i < DIRT_PARTICLES; i++) {
        billboard b = {0, ground, 0, 1, 0, 1, 0, 0, {255, 255, 255, 255}};
        dirt_pool.dirt_particles[i].billboard = append_billboard(b);
    }
}

void reset_particle_pool()
{
    for (int32_t i = 0; i < DIRT_PARTICLES; i++) {
        dirt_particle* p = &dirt_pool.dirt_particles[i];
        p->next = i + 1 < DIRT_PARTICLES ? &dirt_pool.dirt_particles[i + 1] : nullptr;
        p->roost = nullptr;
        // The particle keeps its billboard index; only the picture is switched off.
        if (billboard* b = particle_billboard(p)) b->texture = 0;
    }
    dirt_pool.free_particles = &dirt_pool.dirt_particles[0];
    dirt_pool.active_particles = nullptr;
}

int spawn_roost_particle(const float position[3], const float velocity[3], const roost_type* roost)
{
    dirt_particle* p = dirt_pool.free_particles;
    if (!p) return 0;
    dirt_pool.free_particles = p->next;
    for (int k = 0; k < 3; k++) {
        p->position[k] = position[k];
        p->velocity[k] = velocity[k];
    }
    p->roost = roost;
    if (billboard* b = particle_billboard(p)) {
        b->x = position[0];
        b->y = position[1];
        b->z = position[2];
        // Size and colour are set anew because the last flight grew and faded them.
        b->size = roost->size;
        b->texture = roost->texture;
        for (int k = 0; k < 4; k++) b->colour[k] = roost->colour[k];
    }
    p->next = dirt_pool.active_particles;
    dirt_pool.active_particles = p;
    return 1;
}

void step_particles()
{
    float dt = (float)race.tic_length;
    // link points at the pointer that leads to p, so the list's head and its middle are unlinked
    // the same way.
    dirt_particle** link = &dirt_pool.active_particles;
    while (dirt_particle* p = *link) {
        const roost_type* roost = p->roost;
        p->position[0] += dt * p->velocity[0];
        p->position[2] += dt * p->velocity[2];
        p->position[1] += dt * p->velocity[1];
        // With drag 2 and a tic of 0.01, k is 0.98, and an upward speed of 10 becomes 9.8 - 0.32 =
        // 9.48.
        float k = 1 - roost->drag * dt;
        p->velocity[0] *= k;
        p->velocity[2] *= k;
        p->velocity[1] = k * p->velocity[1] - 32 * dt;
        billboard* b = particle_billboard(p);
        if (b) {
            b->x = p->position[0];
            b->y = p->position[1];
            b->z = p->position[2];
            b->size += roost->grow * dt;
            // The fade is added per tic, not scaled by dt as the growth is. Clamping before the
            // cast makes 250 + 10 stay at 255 instead of wrapping to 4.
            for (int c = 0; c < 4; c++) b->colour[c] = (uint8_t)std::clamp(b->colour[c] + roost->fade[c], 0, 255);
        }
        // A rising particle is not tested, so one thrown from below the surface can still come
        // out.
        if (p->velocity[1] < 0 && terrain_height(race.ground, p->position[0], p->position[2]) > p->position[1]) {
            *link = p->next;
            // Overwrites p->next, so the active list must have taken it already.
            p->next = dirt_pool.free_particles;
            dirt_pool.free_particles = p;
            if (b) b->texture = 0;
            // link stays put, as it now leads to the following particle.
            continue;
        }
        link = &p->next;
    }
}

int32_t active_particle_count()
{
    int32_t count = 0;
    for (dirt_particle* p = dirt_pool.active_particles; p; p = p->next) count++;
    return count;
}
