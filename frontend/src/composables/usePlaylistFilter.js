// The playlist's filter: tags per category, a minimum rating and whether
// clips were played ("not_played", "played" or none). The panel
// never filters by itself: each change asks the service, and only the answer
// to the latest request is handed to `take`.
import { computed, onBeforeUnmount, ref, shallowRef } from 'vue';
import { GetCategories, GetFilteredVideos, GetFilteredVideosByPlays } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import { selectionsFromTerms } from '../playlist/savedViews.js';
import { buildFilterTerms, hasFilter as selectionsFilter, isTagSelected, toggleTag } from '../playlist/filterTerms.js';

export function usePlaylistFilter(take) {
    const showFilter = ref(false);
    const filterCategories = ref([]);
    const selectedTags = shallowRef(new Map());
    const minRating = ref(0);
    const playedTerm = ref('');
    const hasFilter = computed(() => selectionsFilter(selectedTags.value, minRating.value) || playedTerm.value !== '');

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

    // The filter as a plain object, for a saved view. Fields of a view that
    // this version does not know are kept as they came.
    let otherFields = {};
    function filterState() {
        return {
            ...otherFields,
            tags: buildFilterTerms(selectedTags.value),
            min_rating: minRating.value,
            played: playedTerm.value,
        };
    }

    // Sets the whole filter at once and asks for its list.
    function setFilterState({ tags, min_rating: rating, played, ...others }) {
        otherFields = others;
        selectedTags.value = selectionsFromTerms(tags);
        minRating.value = Number.isInteger(rating) && rating >= 0 && rating <= 5 ? rating : 0;
        playedTerm.value = played === 'not_played' || played === 'played' ? played : '';
        return applyFilter();
    }

    function clearFilter() {
        otherFields = {};
        selectedTags.value = new Map();
        minRating.value = 0;
        playedTerm.value = '';
        applyFilter();
    }

    const isSelected = (categoryId, tagId) => isTagSelected(selectedTags.value, categoryId, tagId);

    onBeforeUnmount(() => filterRequests.cancel());

    return {
        showFilter,
        filterCategories,
        minRating,
        playedTerm,
        hasFilter,
        loadCategories,
        toggleFilterSection,
        onChipClick,
        onRatingChange: applyFilter,
        refreshList: applyFilter,
        onPlayedClick,
        clearFilter,
        isSelected,
        filterState,
        setFilterState,
    };
}
