// The pool of 2000 dirt particles that the wheels throw: each moves one of
// the first 2000 billboards, falls under gravity with its roost type's drag,
// grows and fades, and goes back to the pool when it reaches the ground.
#pragma once
#include <cstdint>

struct roost_type;

enum { DIRT_PARTICLES = 2000 };

struct dirt_particle {
    float position[3];
    float velocity[3];
    int32_t billboard;
    const roost_type* roost;
    dirt_particle* next;
};

// The pool: every particle is on one of the two singly linked lists.
struct dirt_particle_pool {
    dirt_particle dirt_particles[DIRT_PARTICLES];
    dirt_particle* free_particles;
    dirt_particle* active_particles;
};
extern dirt_particle_pool dirt_pool;

// The track load's step: 2000 white billboards of size 1 at the origin on
// the ground, particle i taking billboard i (the list must start empty).
void make_particle_billboards();
// Every particle back in the free list in pool order, its billboard not
// drawn; nothing active.
void reset_particle_pool();

// Throws one particle; 0 when the pool is empty.
int spawn_roost_particle(const float position[3], const float velocity[3], const roost_type* roost);
// One tic of every active particle.
void step_particles();
// Active particles (the HUD and the tests count them).
int32_t active_particle_count();
