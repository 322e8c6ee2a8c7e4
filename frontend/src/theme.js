// Everything the whole interface shares in its look: the library's default
// light theme first (the style sheets of the parts in use), then our own
// global rules on top of it.
import './elementParts.js';
import './styles/global.css';
