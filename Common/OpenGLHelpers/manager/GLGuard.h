// GLGuard: the plain base that follows the resource manager's interface chain. It has no state and no
// operations, so the manager's interface table stays the first and only table of the object.
#pragma once

struct GLGuard
{
};
