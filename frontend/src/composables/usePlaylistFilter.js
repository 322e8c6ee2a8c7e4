// The playlist's filter: tags per category, a minimum rating and whether
// clips were played ("not_played", "played" or none). The panel
// never filters by itself: each change asks the service, and only the answer
// to the latest request is handed to `take`.
import { computed, onBeforeUnmount, ref, shallowRef } from 'vue';
import { GetCategories, GetFilteredVideos, GetFilteredVideosByPlays } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import { buildFilterTerms, hasFilter as selectionsFilter, isTagSelected, toggleTag } from '../playlist/filterTerms.js';

export function usePlaylistFilter(take) {
    const showFilter = ref(false);
    const filterCategories = ref([]);
    const selectedTags = shallowRef(new Map());
    const minRating = ref(0);
    const playedTerm = ref('');
    const hasFilter = computed(() => selectionsFilter(selectedTags.value, minRating.value) || playedTerm.value !== '');

    async function loadCategories() {
        try {
            filterCategories.value = await GetCategories();
        } catch (error) {
            console.error('Failed to fetch categories:', error);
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

    function clearFilter() {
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
    };
}
