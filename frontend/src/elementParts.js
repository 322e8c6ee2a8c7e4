// The parts of Element Plus that the interface uses, with their own style
// sheets (each brings the library's base rules). The first screen needs
// only these; the rest of the library and the icon set follow after it has
// painted (main.js), so the page's first script stays small.
import 'element-plus/es/components/button/style/css';
import 'element-plus/es/components/dialog/style/css';
import 'element-plus/es/components/input/style/css';
import 'element-plus/es/components/input-number/style/css';
import 'element-plus/es/components/loading/style/css';
import 'element-plus/es/components/option/style/css';
import 'element-plus/es/components/rate/style/css';
import 'element-plus/es/components/select/style/css';
import 'element-plus/es/components/tag/style/css';
import 'element-plus/es/components/tooltip/style/css';
import 'element-plus/es/components/message/style/css';
import 'element-plus/es/components/message-box/style/css';
import {
    ElButton,
    ElDialog,
    ElInput,
    ElInputNumber,
    ElLoading,
    ElOption,
    ElRate,
    ElSelect,
    ElTag,
    ElTooltip,
} from 'element-plus';

export const elementComponents = [
    ElButton,
    ElDialog,
    ElInput,
    ElInputNumber,
    ElLoading,
    ElOption,
    ElRate,
    ElSelect,
    ElTag,
    ElTooltip,
];
