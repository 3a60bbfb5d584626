#pragma once
// The program's scroll areas move with the pointer only. A stock scroll area takes the arrow
// and page keys for itself, also when they come up from a child that did not want them; these
// keys go on to the views around it instead, where the application keys step the play position
// with Left and Right. UI thread only.
class QAbstractScrollArea;

namespace tressel {

// Lets the keys that `area` would scroll by pass to its parents.
void passScrollKeys(QAbstractScrollArea* area);

} // namespace tressel
