// The built-in prelude evaluated before every track script: handlers in seconds, the running order, lap helpers and constants.
#include "script/script_host.h"

// Gives track scripts a friendlier layer over the native calls of `qz`. The handlers whose names
// end in an underscore take tics, store the time in qz.seconds, then call the script's own handler
// with seconds; a handler deleted from `qz` is skipped. The constants are assigned last and read
// when a function runs, so a handler or lap helper needs the whole prelude evaluated first. With a
// first lap of 5 and normal laps of 4, lap 2 gives index 5 + 4 - 1 = 8, and index 9 gives lap 1 +
// floor(4 / 4) = 2. Position and velocity come back as null when the native call reports failure.
const char script_prelude[] = R"js(
qz.get_running_order = function () {
    var order = [];
    var count = qz.get_running_count();
    for (var i = 0; i < count; i++) {
        order.push({
            slot: qz.get_running_order_slot(i),
            position: qz.get_running_order_position(i),
            time: qz.get_running_order_time(i) * qz.seconds_per_tic
        });
    }
    return order;
};

qz.frame_handler = function (seconds) {};
qz.tic_handler = function (seconds) {};
qz.script_message_handler = function (message) {};

qz.frame_handler_ = function (tics) {
    qz.seconds = tics * qz.seconds_per_tic;
    if ('frame_handler' in qz) qz.frame_handler(qz.seconds);
};
qz.tic_handler_ = function (tics) {
    qz.seconds = tics * qz.seconds_per_tic;
    if ('tic_handler' in qz) qz.tic_handler(qz.seconds);
};
qz.script_message_handler_ = function (message) {
    if ('script_message_handler' in qz) qz.script_message_handler(message);
};

qz.lap_to_index = function (lap) {
    if (lap == 0) return 0;
    return qz.first_lap_length + qz.normal_lap_length * (lap - 1) - 1;
};
qz.index_to_lap = function (index) {
    if (qz.normal_lap_length == 0 || index < qz.first_lap_length) return 0;
    return 1 + Math.floor((index - qz.first_lap_length) / qz.normal_lap_length);
};

qz.get_position = function (slot) {
    var where = [];
    return qz.get_position_(slot, where) ? where : null;
};
qz.get_velocity = function (slot) {
    var speed = [];
    return qz.get_velocity_(slot, speed) ? speed : null;
};

qz.cache_pose_sequence = function (anim) {
    var sequence = qz.create_pose_sequence(anim.frame_count, anim.bone_count);
    for (var b = 0; b < anim.bone_count; b++) {
        qz.set_pose_sequence_rest(sequence, b, anim.rest_centers.slice(3 * b, 3 * b + 3));
    }
    for (var f = 0; f < anim.frame_count; f++) {
        var pose = anim.poses[f];
        for (var b = 0; b < anim.bone_count; b++) {
            qz.set_pose_sequence_frame(sequence, f, b, pose.centers.slice(3 * b, 3 * b + 3),
                                       pose.rotations.slice(9 * b, 9 * b + 9));
        }
    }
    return sequence;
};

qz.max_slots = qz.get_max_slots();
qz.first_lap_length = qz.get_first_lap_length();
qz.normal_lap_length = qz.get_normal_lap_length();
qz.seconds_per_tic = qz.get_seconds_per_tic();
qz.tics_per_second = 1.0 / qz.seconds_per_tic;
qz.seed = qz.get_seed();
)js";
