// The playlist's filter: tags per category and a minimum rating. The panel
// never filters by itself: each change asks the service, and only the answer
// to the latest request is handed to `take`.
import { computed, onBeforeUnmount, ref, shallowRef } from 'vue';
import { GetCategories, GetFilteredVideos } from '../api/appService.js';
import { latestRequest } from '../api/latestRequest.js';
import { buildFilterTerms, hasFilter as selectionsFilter, isTagSelected, toggleTag } from '../playlist/filterTerms.js';

export function usePlaylistFilter(take) {
    const showFilter = ref(false);
    const filterCategories = ref([]);
    const selectedTags = shallowRef(new Map());
    const minRating = ref(0);
    const hasFilter = computed(() => selectionsFilter(selectedTags.value, minRating.value));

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

    // Asks for the list of the filter as it stands; settles when it is taken.
    function applyFilter() {
        return filterRequests.run(() => GetFilteredVideos(buildFilterTerms(selectedTags.value), minRating.value), {
            take: (videos) => take(videos ?? []),
            fail: (error) => console.error('Failed to filter videos:', error),
        });
    }

    function onChipClick(categoryId, tagId) {
        selectedTags.value = toggleTag(selectedTags.value, categoryId, tagId);
        applyFilter();
    }

    function clearFilter() {
        selectedTags.value = new Map();
        minRating.value = 0;
        applyFilter();
    }

    const isSelected = (categoryId, tagId) => isTagSelected(selectedTags.value, categoryId, tagId);

    onBeforeUnmount(() => filterRequests.cancel());

    return {
        showFilter,
        filterCategories,
        minRating,
        hasFilter,
        loadCategories,
        toggleFilterSection,
        onChipClick,
        onRatingChange: applyFilter,
        refreshList: applyFilter,
        clearFilter,
        isSelected,
    };
}
