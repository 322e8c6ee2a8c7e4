import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The built files are embedded into the program and served under
// tessel://app/: index.html at the root, one entry script module and one
// style sheet with hashed names under /assets/, beside the chunks that the
// page loads after its first screen.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.js'],
    // Styles are left out of tests, save those whose rules a test reads back
    // (how titles over the player and in the playlist break their lines).
    css: { include: [/PlayerCaption\.vue/, /components\/Playlist(PictureRow)?\.vue/] },
  },
})
