// The playlist's filter: tags per category, a minimum rating, whether clips
// were played ("not_played", "played" or none), and the further terms (a
// maximum rating, unrated, no tags, a length range, tags to leave out). The
// panel never filters by itself: each change asks the service, and only the
// answer to the latest request is handed to `take`. The whole filter is one
// plain object (`filterState`, see playlist/filterTerms.js); `setFilterState`
// puts one in place.
import { computed, onBeforeUnmount, ref, shallowRef } from 'vue';
import { GetCategories, GetFilteredVideos, GetFilteredVideosByPlays, GetVideosMatching } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import {
    buildFilterTerms,
    clipFilterOf,
    emptyFilterState,
    isTagSelected,
    normalFilterState,
    selectionsOf,
    stateHasFilter,
    toggleTag,
    usesFurtherTerms,
    withoutTerm,
} from '../playlist/filterTerms.js';

const FURTHER_TERMS = ['maxRating', 'unrated', 'noTags', 'longerThan', 'shorterThan', 'withoutTagIds'];
const furtherOf = (state) => Object.fromEntries(FURTHER_TERMS.map((name) => [name, state[name]]));

export function usePlaylistFilter(take) {
    const showFilter = ref(false);
    const filterCategories = ref([]);
    const selectedTags = shallowRef(new Map());
    const minRating = ref(0);
    const playedTerm = ref('');
    const furtherTerms = shallowRef(furtherOf(emptyFilterState()));

    const filterState = computed(() =>
        normalFilterState({
            ...furtherTerms.value,
            tags: buildFilterTerms(selectedTags.value),
            minRating: minRating.value,
            played: playedTerm.value,
        }),
    );
    const hasFilter = computed(() => stateHasFilter(filterState.value));

    // Whether the categories could be read.
    async function loadCategories() {
        try {
            filterCategories.value = await GetCategories();
            return true;
        } catch (error) {
            console.error('Failed to fetch categories:', error);
            return false;
        }
    }

    function toggleFilterSection() {
        showFilter.value = !showFilter.value;
        if (showFilter.value && filterCategories.value.length === 0) {
            loadCategories();
        }
    }

    const filterRequests = latestRequest();

    function filteredVideos() {
        const state = filterState.value;
        if (usesFurtherTerms(state)) return GetVideosMatching(clipFilterOf(state));
        const terms = buildFilterTerms(selectedTags.value);
        if (playedTerm.value === '') return GetFilteredVideos(terms, minRating.value);
        return GetFilteredVideosByPlays(terms, minRating.value, playedTerm.value);
    }

    // Asks for the list of the filter as it stands; settles when it is taken.
    function applyFilter() {
        return filterRequests.run(filteredVideos, {
            take: (videos) => take(videos ?? []),
            fail: (error) => console.error('Failed to filter videos:', error),
        });
    }

    function onChipClick(categoryId, tagId) {
        selectedTags.value = toggleTag(selectedTags.value, categoryId, tagId);
        applyFilter();
    }

    // A click on the chosen term takes it back.
    function onPlayedClick(term) {
        playedTerm.value = playedTerm.value === term ? '' : term;
        applyFilter();
    }

    // One further term set to `value` (see filterTerms.js for each one's values).
    function setFurtherTerm(name, value) {
        const next = normalFilterState({ ...filterState.value, [name]: value });
        furtherTerms.value = furtherOf(next);
        applyFilter();
    }

    // A chip's click: its term goes.
    function removeTerm(term) {
        furtherTerms.value = furtherOf(withoutTerm(filterState.value, term));
        applyFilter();
    }

    function setFilterState(state) {
        const next = normalFilterState(state);
        selectedTags.value = selectionsOf(next);
        minRating.value = next.minRating;
        playedTerm.value = next.played;
        furtherTerms.value = furtherOf(next);
        return applyFilter();
    }

    const clearFilter = () => setFilterState(emptyFilterState());

    const isSelected = (categoryId, tagId) => isTagSelected(selectedTags.value, categoryId, tagId);

    onBeforeUnmount(() => filterRequests.cancel());

    return {
        showFilter,
        filterCategories,
        minRating,
        playedTerm,
        furtherTerms,
        filterState,
        hasFilter,
        loadCategories,
        toggleFilterSection,
        onChipClick,
        onRatingChange: applyFilter,
        refreshList: applyFilter,
        onPlayedClick,
        setFurtherTerm,
        removeTerm,
        setFilterState,
        clearFilter,
        isSelected,
    };
}
