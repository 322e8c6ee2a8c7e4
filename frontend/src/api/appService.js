// The interface's only road to the back end: one function per operation of
// AppService. Every function returns the runtime's cancellable promise at once;
// list results are turned into records in a continuation that stays cancellable.
// Nothing is cached, queued, retried or timed out here.
import { call, on } from '../runtime.js';
import { Category, Tag, Video, convertList } from './models.js';

const SERVICE = 'AppService';

function invoke(operation, ...args) {
    return call(SERVICE, operation, ...args);
}

// Chains a conversion onto a call while keeping the call's cancel(). Where
// the call offers it, each piece of a long list is converted as soon as it
// is parsed, while the next is on its way.
function invokeList(operation, RecordClass, ...args) {
    const pending = invoke(operation, ...args);
    const byElement = typeof pending.mapElements === 'function';
    if (byElement) pending.mapElements((element) => RecordClass.fromParsed(element));
    const converted = pending.then((result) =>
        byElement && Array.isArray(result) ? result : convertList(result, RecordClass),
    );
    if (typeof pending.cancel === 'function') {
        converted.cancel = (...reason) => pending.cancel(...reason);
    }
    return converted;
}

export const AddCategory = (name) => invoke('AddCategory', name);
export const AddTagToCategory = (categoryId, tagName) => invoke('AddTagToCategory', categoryId, tagName);
export const AddTagToVideos = (videoIds, tagId) => invoke('AddTagToVideos', videoIds, tagId);
export const AddTagToVideo = (videoId, tagId) => invoke('AddTagToVideo', videoId, tagId);
export const CheckLanguage = () => invoke('CheckLanguage');
export const CheckPlaylistView = () => invoke('CheckPlaylistView');
export const CheckServerPort = () => invoke('CheckServerPort');
export const CheckVideoPath = () => invoke('CheckVideoPath');
export const DeleteCategory = (categoryId) => invoke('DeleteCategory', categoryId);
export const DeleteTagFromCategory = (categoryId, tagId) => invoke('DeleteTagFromCategory', categoryId, tagId);
export const DeleteTagFromVideo = (videoId, tagId) => invoke('DeleteTagFromVideo', videoId, tagId);
export const GetAppVersion = () => invoke('GetAppVersion');
export const GetCategories = () => invokeList('GetCategories', Category);
export const GetFilteredVideos = (filters, minRating) => invokeList('GetFilteredVideos', Video, filters, minRating);
export const GetPlayerVolume = () => invoke('GetPlayerVolume');
export const GetPlaylistSort = () => invoke('GetPlaylistSort');
export const GetVideoPicture = (videoId, size) => invoke('GetVideoPicture', videoId, size);
export const GetVideoPreviews = (videoId) => invoke('GetVideoPreviews', videoId);
export const GetVideoList = () => invokeList('GetVideoList', Video);
export const GetVideoTags = (videoId) => invokeList('GetVideoTags', Tag, videoId);
export const MoveVideosToTrash = (videoIds) => invoke('MoveVideosToTrash', videoIds);
export const RateVideos = (videoIds, score) => invoke('RateVideos', videoIds, score);
export const RemoveTagFromVideos = (videoIds, tagId) => invoke('RemoveTagFromVideos', videoIds, tagId);
export const RenameCategory = (categoryId, newName) => invoke('RenameCategory', categoryId, newName);
export const RestoreVideoPortraits = (videoIds, values) => invoke('RestoreVideoPortraits', videoIds, values);
export const RestoreVideoRatings = (videoIds, scores) => invoke('RestoreVideoRatings', videoIds, scores);
export const RestoreVideosFromTrash = (videoIds) => invoke('RestoreVideosFromTrash', videoIds);
export const SaveAppVideoPath = (path) => invoke('SaveAppVideoPath', path);
export const SavePlayerVolume = (volume, muted) => invoke('SavePlayerVolume', volume, muted);
export const SavePlaylistSort = (key, descending, seed) => invoke('SavePlaylistSort', key, descending, seed);
export const SelectDirectory = () => invoke('SelectDirectory');
export const SetLanguage = (language) => invoke('SetLanguage', language);
export const SetPlaylistView = (view) => invoke('SetPlaylistView', view);
export const SetVideosPortrait = (videoIds, vertical) => invoke('SetVideosPortrait', videoIds, vertical);
export const SetServerPort = (port) => invoke('SetServerPort', port);
export const ToggleFullscreen = () => invoke('ToggleFullscreen');
export const UpdateVideoOrientation = (videoId, vertical) => invoke('UpdateVideoOrientation', videoId, vertical);
export const UpdateVideoQuality = (videoId, score) => invoke('UpdateVideoQuality', videoId, score);

// What is remembered of playing: positions, counts, last plays, the resume choice.
export const GetFilteredVideosByPlays = (filters, minRating, played) =>
    invokeList('GetFilteredVideosByPlays', Video, filters, minRating, played);
export const GetPlayPosition = (videoId) => invoke('GetPlayPosition', videoId);
export const SavePlayPosition = (videoId, position, length) => invoke('SavePlayPosition', videoId, position, length);
export const CountPlay = (videoId, secondsWatched) => invoke('CountPlay', videoId, secondsWatched);
export const GetPlayMemory = () => invoke('GetPlayMemory');
export const ClearPlayHistory = () => invoke('ClearPlayHistory');
export const CheckResumeClips = () => invoke('CheckResumeClips');
export const SetResumeClips = (choice) => invoke('SetResumeClips', choice);

// Saved views of the playlist: a name for a filter, a search text and a sort.
export const GetSavedViews = () => invoke('GetSavedViews');
export const SaveView = (name, filterJson, search, sortJson) => invoke('SaveView', name, filterJson, search, sortJson);
export const RenameView = (viewId, newName) => invoke('RenameView', viewId, newName);
export const DeleteView = (viewId) => invoke('DeleteView', viewId);
export const ReorderViews = (viewIds) => invoke('ReorderViews', viewIds);
// Clips whose files hold the same bytes, and the merge of their tags.
export const FindDuplicateVideos = () => invoke('FindDuplicateVideos');
export const GetDuplicateVideos = () => invoke('GetDuplicateVideos');
export const MergeVideoTags = (keptId, videoIds) => invoke('MergeVideoTags', keptId, videoIds);
export const RemoveTagsFromVideo = (videoId, tagIds) => invoke('RemoveTagsFromVideo', videoId, tagIds);
// What the sorts and the filter's further terms read.
export const GetClipFacts = () => invoke('GetClipFacts');
export const GetVideosMatching = (filter) => invokeList('GetVideosMatching', Video, filter);

// Subscribes to an event that the back end emits; returns the unsubscribe function.
export const onBackendEvent = (eventName, callback) => on(eventName, callback);

// Scripts run in the page (window scenarios, benchmarks) reach the list
// operations and their record conversion here, as the interface uses them.
if (globalThis.window) {
    globalThis.window.__tesselClient = Object.freeze({
        GetVideoList,
        GetFilteredVideos,
        Video,
    });
}
