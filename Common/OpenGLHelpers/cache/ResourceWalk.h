// ResourceWalk: the orders in which an eviction pass visits the cached records of one kind, across
// every context's list.
#pragma once

enum ResourceWalk
{
    WALK_ALL_BY_CREATION,       // every record, oldest-made first
    WALK_IDLE_BY_CREATION,      // the idle records, oldest-made first
    WALK_IDLE_NEWEST_MADE,      // the idle records, newest-made first
    WALK_AGED_IDLE_BY_CREATION, // the aged idle records (see ResourceCacheList::CollectAged), oldest-made first
};
