// Everything the whole interface shares in its look: the library's default
// light theme first, then our own global rules on top of it.
import 'element-plus/dist/index.css';
import './styles/global.css';
