#include "race/billboards.h"

#include "core/array.h"

growable_array billboard_list;

void clear_billboards()
{
    if (billboard_list.element_size == 0) array_init(&billboard_list, sizeof(billboard), 16);
    billboard_list.count = 0;
}

int32_t append_billboard(const billboard& b)
{
    if (billboard_list.element_size == 0) array_init(&billboard_list, sizeof(billboard), 16);
    array_append(&billboard_list, &b);
    return billboard_list.count - 1;
}
