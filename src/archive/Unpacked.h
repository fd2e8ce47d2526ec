// What undoing a compressed stream came to, for the readers of the builds
// without the compression libraries (Inflate, Bunzip).
#pragma once

// Its whole output; more output than allowed (the output stops one byte
// past the size allowed); or a stream that is damaged or ends early.
enum class TUnpacked { Done, TooLong, Damaged };
