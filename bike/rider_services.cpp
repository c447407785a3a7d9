/*
 * Defines the shared hooks, log settings and texture, all initially unset.
 */
#include "bike/rider_services.h"

rider_service_hooks rider_services = {nullptr, nullptr, nullptr};
position_log_settings position_log = {0, 0};
texture_id rider_environment_texture = 0;
