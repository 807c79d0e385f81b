import '../styles/globals.css';
import { mountPage } from '../lib/mountPage';
import { App } from './App';

mountPage('index.html', <App />);
