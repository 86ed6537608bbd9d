// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The libmpv properties, commands and hooks the backend uses, each named once.
namespace mpv_property {

inline constexpr const char* kPause = "pause";
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kStreamOpenFilename = "stream-open-filename";
inline constexpr const char* kCurrentAo = "current-ao";
inline constexpr const char* kTrackCount = "track-list/count";
inline constexpr const char* kTrackTypeFormat = "track-list/%1/type";
inline constexpr const char* kTrackAlbumArtFormat = "track-list/%1/albumart";
inline constexpr const char* kTrackDemuxWidthFormat = "track-list/%1/demux-w";
inline constexpr const char* kTrackDemuxHeightFormat = "track-list/%1/demux-h";
inline constexpr const char* kAudioTrackId = "current-tracks/audio/id";
inline constexpr const char* kAudioSampleRate = "current-tracks/audio/demux-samplerate";
inline constexpr const char* kVideoTrackId = "current-tracks/video/id";
inline constexpr const char* kVideoDemuxWidth = "current-tracks/video/demux-w";
inline constexpr const char* kVideoDemuxHeight = "current-tracks/video/demux-h";
inline constexpr const char* kVideoWidth = "video-params/dw";
inline constexpr const char* kVideoHeight = "video-params/dh";
inline constexpr const char* kVideoStoredWidth = "video-params/w";
inline constexpr const char* kVideoStoredHeight = "video-params/h";
// With both yes, the picture is drawn at its own size whatever the size drawn into (the rest is
// cut off); with both no, it is stretched over it.
inline constexpr const char* kKeepAspect = "keepaspect";
inline constexpr const char* kVideoUnscaled = "video-unscaled";
inline constexpr const char* kTitleTag = "metadata/by-key/title";
inline constexpr const char* kArtistTag = "metadata/by-key/artist";
inline constexpr const char* kAlbumTag = "metadata/by-key/album";

inline constexpr const char* kLoadFileCommand = "loadfile";
inline constexpr const char* kStopCommand = "stop";
inline constexpr const char* kSeekCommand = "seek";
inline constexpr const char* kOnLoadHook = "on_load";
inline constexpr const char* kOnPreloadedHook = "on_preloaded";

}  // namespace mpv_property
