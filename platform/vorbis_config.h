// The stb_vorbis configuration that our build of the decoder and its callers
// share: no stdio (the runtime reads files itself) and no push API.
#pragma once

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
